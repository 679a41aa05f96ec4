/*
 * Judges a command's arguments from their text and a signature's data, and builds the words shown
 * for them. A number argument is cut at its first operator, each side is read as a literal or
 * passed to the caller's variable lookup, and the two are combined with wrapping arithmetic.
 * Unknown values travel as nullopt, so a caller can tell "not decided by this line" from a number.
 * The other functions are independent lookups and checks that keep no state.
 */
#include "rules/arguments.h"

#include "base/args.h"
#include "base/numbers.h"
#include "rules/line.h"

// Words are compared exactly, case included, and the first match wins; a signature without by_word
// gives nullptr.
const Signature* signature_for_word(const Signature& signature, std::string_view word) {
    for (const WordSignature& entry : signature.by_word) {
        if (word == entry.word) return entry.signature;
    }
    return nullptr;
}

// Values that are not there break no rule, so a short or empty list passes. For min_below_max
// equal values fail: 3 and 3 is refused, 3 and 4 is kept.
bool keeps_number_rule(const Signature& signature, std::span<const double> values) {
    switch (signature.rule) {
    case NumberRule::none: return true;
    case NumberRule::min_below_max: return values.size() < 2 || values[0] < values[1];
    case NumberRule::first_not_zero: return values.empty() || values[0] != 0;
    case NumberRule::not_negative:
        for (double value : values) {
            if (value < 0) return false;
        }
        return true;
    case NumberRule::in_range:
        for (double value : values) {
            if (value < signature.low || value > signature.high) return false;
        }
        return true;
    }
    return true;
}

std::optional<int> literal_operand(std::string_view text) {
    if (text.empty() || !begins_literal(text.front())) return std::nullopt;
    // The copy supplies the terminator: a view may end in the middle of a longer line.
    return wrapping_decimal(std::string(text).c_str(), false);
}

std::optional<int> literal_value(std::string_view text) {
    // This lookup knows no variable, so a single variable operand leaves the whole value
    // undecided.
    return expression_value(text, [](std::string_view) { return std::nullopt; });
}

// Computes one operation only. "-5 - 2" is cut at the second '-', since the search skips the first
// byte, and gives -7. "2 + 3 * 4" is cut at '+'; its right side "3 * 4" is read as its leading
// number 3, so the result is 5.
std::optional<int> expression_value(std::string_view text, const VariableNumber& variable) {
    // Only the whole text counts as true or false; in "true + 1" the left side goes to the
    // variable lookup.
    if (text == "true") return 1;
    if (text == "false") return 0;
    auto operand = [&](std::string_view side) {
        return !side.empty() && begins_literal(side.front()) ? literal_operand(side) : variable(side);
    };
    std::size_t op = operator_at(text);
    if (op == std::string_view::npos) return operand(text);
    std::optional<int> left = operand(trimmed_view(text.substr(0, op)));
    std::optional<int> right = operand(trimmed_view(text.substr(op + 1)));
    if (!left || !right) return std::nullopt;
    switch (text[op]) {
    case '+': return wrapping_add(*left, *right);
    case '-': return wrapping_subtract(*left, *right);
    case '*': return wrapping_multiply(*left, *right);
    default: break;
    }
    // Only '/' gets here. A zero divisor leaves before the division and gives no value.
    if (*right == 0) return std::nullopt;
    return wrapping_divide(*left, *right);
}

// Bytes of other kinds are allowed as long as both minimums are met: "AB12-34_" has 8 bytes, 4
// digits and 2 letters, so it passes.
bool valid_database_id(std::string_view id) {
    if (id.size() != DATABASE_ID_LENGTH) return false;
    int digits = 0;
    int letters = 0;
    // C-locale classes written out, so a byte of a UTF-8 sequence is never a letter.
    for (char c : id) {
        if (c >= '0' && c <= '9') ++digits;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++letters;
    }
    return digits >= DATABASE_ID_MIN_DIGITS && letters >= DATABASE_ID_MIN_LETTERS;
}

// The figures come from the constants that valid_database_id tests, so the message follows any
// change to them.
std::string invalid_database_id() {
    return "ID base de données invalide (" + std::to_string(DATABASE_ID_LENGTH) + " caractères: min " +
           std::to_string(DATABASE_ID_MIN_DIGITS) + " chiffres, " + std::to_string(DATABASE_ID_MIN_LETTERS) + " lettres)";
}

std::string too_many_calls_message(int limit) {
    return "Trop d'appels de fonctions imbriqués (" + std::to_string(limit) + " au maximum): exécution interrompue";
}

const char* argument_kind_name(ArgumentKind kind) {
    switch (kind) {
    case ArgumentKind::number: return "nombre";
    case ArgumentKind::text: return "texte";
    case ArgumentKind::read: return "variable lue";
    case ArgumentKind::written: return "variable écrite";
    case ArgumentKind::word: return "mot";
    case ArgumentKind::code: return "code";
    case ArgumentKind::function: return "fonction";
    case ArgumentKind::path: return "fichier";
    case ArgumentKind::database: return "base de données";
    case ArgumentKind::new_database: return "nouvelle base de données";
    case ArgumentKind::joined: return "textes et variables joints";
    case ArgumentKind::condition: return "condition";
    }
    return "?";
}

std::string call_form(const char* command, const Signature& signature) {
    std::string text = std::string(command) + "(";
    for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
        if (i != 0) text += ", ";
        text += signature.parameters[i].name;
    }
    return text + ")";
}
