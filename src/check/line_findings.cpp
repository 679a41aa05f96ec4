/*
 * Judges the argument text of one script statement and reports, in French, what the run would read
 * differently from what was probably meant. The functions work on views cut from the statement and
 * hand their data() pointers to the LineContext as the place of a finding, so a piece must stay a
 * view into the original text and not become a copy. A condition is split at its comparison into
 * two expressions, an expression at its operator into two operands, and an operand ends as a
 * number or as a name passed to line.read. Commands described by a Signature go through one
 * table-driven check that reuses the expression check for their number parameters. What the
 * LineContext knows of the variables' texts adds findings about values, which are warnings because
 * those texts may not hold when the line runs.
 */
#include "check/line_findings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/args.h"
#include "base/numbers.h"
#include "check/slips.h"
#include "check/text.h"
#include "interp/state.h"
#include "rules/arguments.h"
#include "rules/line.h"
#include "rules/names.h"

namespace {

using namespace check;
using std::string;
using std::string_view;

// One leading minus is allowed and at least one digit must follow: "-12" passes, while "", "-",
// "--5", "+5" and "5 " do not.
bool is_integer(string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// '5' where a number is read: the quotes make it a name.
bool quoted_number(string_view text) {
    // The minimum of three characters leaves room for something between two distinct apostrophes;
    // "'-5'" passes, "''" and a lone apostrophe do not.
    return text.size() >= 3 && text.front() == '\'' && text.back() == '\'' && is_integer(text.substr(1, text.size() - 2));
}

// True means the finding has been made, so that the callers' else-if chains stop there instead of
// also reading the text as a variable name. For "a, 'b'" the proposed call joins the trimmed
// pieces as "a + 'b'".
bool comma_between_pieces(LineContext& line, string_view text) {
    if (!contains(text, ",")) return false;
    string joined;
    for (string_view piece : split_all(text, ',')) {
        if (!joined.empty()) joined += " + ";
        joined += string(trim_view(piece));
    }
    line.report(text.data(), Severity::error,
                "une virgule ne sépare pas les morceaux d'un texte : joignez-les avec +, ki.console(" + joined +
                    ") (voir kivo --aide ki.console)",
                "ki.console");
    return true;
}

// Like comma_between_pieces, answers whether it has spoken: on false the caller goes on to read
// the text as a variable.
bool number_for_console(LineContext& line, string_view text) {
    if (!is_integer(text)) return false;
    line.report(text.data(), Severity::error,
                "ki.console(" + string(text) + ") cherche une variable nommée " + string(text) +
                    " : un nombre s'affiche entre apostrophes, '" + string(text) + "', ou se calcule avec ki.math(" +
                    string(text) + ")",
                "ki.console");
    return true;
}

// Judges one side of an expression; `whole` is the full expression, quoted in the messages. The
// tests run from the most specific mistake to the plain name, and each one that reports returns,
// so an operand gets at most one finding here before line.read is tried. `condition` selects the
// ki.if wording; with `operators` false, whatever follows a number's digits and any sign inside a
// name go unmentioned.
void check_operand(LineContext& line, string_view operand, string_view whole, const char* command,
                            bool condition, bool operators) {
    // Built only for a finding: most operands have none.
    auto entry = [command] { return string(" (voir kivo --aide ") + command + ")"; };
    const char* known = condition ? "ki.if compare avec < > <= >= et calcule avec + - * /" : "seuls + - * / calculent";
    // The slips learners make most get their own words: "==", "!=", "=" and "%".
    auto unknown = [&](string_view at) {
        // `at` must not be empty, since its first character is read below; both calls pass a view
        // that starts on the offending character.
        string message = "opérateur inconnu dans « " + string(whole) + " »: ";
        // Two characters are taken when the second is '=': "== 1" gives "==", "!x" gives "!". A
        // '%' is therefore recognised by its first character alone, which also covers "%=".
        string_view sign = at.substr(0, at.size() > 1 && at[1] == '=' ? 2 : 1);
        if (condition && (sign == "==" || sign == "!=" || sign == "=")) {
            message += "ki.if compare avec <, >, <= ou >= : il n'y a pas de " + string(sign);
        } else if (sign.front() == '%') {
            message += "il n'y a pas de % (reste d'une division) : seuls + - * / calculent";
        } else {
            message += known;
        }
        line.report(at.data(), Severity::error, message + entry(), command);
    };
    // An operator at the end, as in "3 +", leaves the right side empty. The finding is placed at
    // the start of the whole expression.
    if (operand.empty()) {
        line.report(whole.data(), Severity::error, "« " + string(whole) + " »: un côté de l'opération est vide" + entry(),
                    command);
        return;
    }
    char first = operand.front();
    if (begins_literal(first)) {
        // A minus is skipped as the sign, then the digits; what remains is the part the evaluator
        // does not use. "12abc" leaves "abc" and draws a warning, because 12 is still a usable
        // number.
        std::size_t end = first == '-' ? 1 : 0;
        while (end < operand.size() && operand[end] >= '0' && operand[end] <= '9') ++end;
        string_view ignored = trim_view(operand.substr(end));
        if (ignored.empty() || !operators) return;
        // A further operator makes the result differ from the one written, hence an error: in "1 +
        // 2 + 3" the right side is "2 + 3", the number read is 2 and "+ 3" is lost.
        if (ignored.find_first_of("+-*/<>") != string_view::npos) {
            line.report(ignored.data(), Severity::error,
                        string(condition ? "une seule comparaison et une seule opération par côté" : "une seule opération par calcul") +
                            ": « " + string(ignored) + " » est ignoré dans « " + string(whole) + " »" + entry(),
                        command);
        } else if (std::isalnum(static_cast<unsigned char>(ignored.front())) || static_cast<unsigned char>(ignored.front()) >= 128) {
            // Bytes from 128 up are counted with the letters so that an accented UTF-8 letter
            // gives this warning and not the unknown operator message.
            line.report(ignored.data(), Severity::warning, "« " + string(ignored) + " » est ignoré après le nombre" + entry(),
                        command);
        } else {
            unknown(ignored);
        }
        return;
    }
    if (operators) {
        // The expression was already cut once, so a sign still present here belongs to the name
        // looked up: "a + b + c" leaves "b + c" on the right, and the finding points at its '+'.
        std::size_t extra = operand.find_first_of("+-*/<>");
        if (extra != string_view::npos) {
            line.report(operand.data() + extra, Severity::error,
                        string(condition ? "une seule comparaison et une seule opération par côté" : "une seule opération par calcul") +
                            ": « " + string(operand) + " » est lu comme un nom de variable" + entry(),
                        command);
            return;
        }
        // Tested after the known operators, so only signs that cut nothing arrive here. "a == 1"
        // holds no comparison that ki.if knows, comes whole as one operand, and is reported from
        // its "==".
        std::size_t odd = operand.find_first_of("=!^%&|");
        if (odd != string_view::npos) {
            unknown(operand.substr(odd));
            return;
        }
    }
    // Outside the `operators` block on purpose of reach: a number parameter written '5' gets this
    // message too, with 5 proposed in its place.
    if (quoted_number(operand)) {
        line.report(operand.data(), Severity::error,
                    "« " + string(operand) + " » est lu comme un nom de variable : un nombre s'écrit sans apostrophes, " +
                        string(operand.substr(1, operand.size() - 2)) + entry(),
                    command);
        return;
    }
    // What is left is taken as a variable name, spaces inside it included.
    line.read(operand, command);
}

// "a vaut « 1 », b vaut « 2 »": the texts read, quoted once a finding is made.
string values_said(const LineContext& line, const std::vector<string_view>& names) {
    // Names whose text is not held are passed over, so the result can be shorter than `names`, or
    // empty.
    string said;
    for (string_view name : names) {
        const string* text = line.text_of(name);
        if (text != nullptr) said += (said.empty() ? "" : ", ") + string(name) + " vaut « " + *text + " »";
    }
    return said;
}

}  // namespace

// A variable's number as the evaluator reads its text (leading blanks, a sign, digits;
// else 0), when the analysis knows that text: the run's own, or the value the last
// assignment before wrote, which a block that did not run may belie.
std::optional<int> LineContext::known_number(string_view name) const {
    std::optional<std::size_t> number = reading_of(name, TextReading::number);
    if (!number) return std::nullopt;
    // The reading travels as an unsigned size; narrowing it to 32 bits and then to int brings a
    // negative number back. A stored 4294967291 comes out as -5.
    return static_cast<int>(static_cast<std::uint32_t>(*number));
}

// An unknown text gives nullopt, which differs from a length of 0: check_joined_length gives up on
// the first and adds the second.
std::optional<std::size_t> LineContext::known_length(string_view name) const {
    return reading_of(name, TextReading::length);
}

// An unknown text answers false, like form 2, so check_text_condition speaks only about a text the
// analysis holds.
bool LineContext::known_as_text(string_view name) const {
    std::optional<std::size_t> form = reading_of(name, TextReading::form);
    return form && *form != 2;
}

// A '{' closing a statement other than ki.alors / ki.autre opens nothing.
void check_brace_after(LineContext& line, const Command& row, string_view statement) {
    // Only the very last character is looked at, so blanks after the brace must already be gone.
    // The rows ki.alors and ki.autre are not exempted here: the caller must keep them away.
    if (statement.empty() || statement.back() != '{') return;
    // Two loops are recognised by their argument form and ki.loop by its name; this changes the
    // wording only, the warning is given either way.
    bool loop = row.arguments == Arguments::for_loop || row.arguments == Arguments::while_loop ||
                std::strcmp(row.name, "ki.loop") == 0;
    line.report(statement.data() + statement.size() - 1, Severity::warning,
                loop ? string("les boucles n'ont pas de corps : ce '{' ne fait rien, et les lignes qui suivent "
                              "s'exécutent une seule fois, après la boucle (voir kivo --aide ") +
                           row.name + ")"
                     : string("seuls ki.alors et ki.autre ouvrent un bloc : ce '{' ne fait rien"),
                row.name);
}

// ki.color.console: a name of the colour table, in capitals, or DEFAULT.
void check_color(LineContext& line, string_view arguments) {
    // Strips the apostrophes by hand. A text of a single character is cut separately because
    // size() - 2 would wrap around.
    string_view name = quoted_raw(arguments) ? (arguments.size() == 1 ? arguments.substr(1) : arguments.substr(1, arguments.size() - 2))
                                             : arguments;
    const char* command = "ki.color.console";
    // The comparison is made with the name as written, before any change of case, so "red" goes on
    // to the suggestions if the table holds only "RED". A name too long for its field leaves
    // without a finding from this function.
    if (name.size() >= COLOR_NAME_SIZE || name == "DEFAULT" || color_sequence(name) != nullptr) return;
    static const char* const french[][2] = {{"ROUGE", "RED"},   {"VERT", "GREEN"},   {"JAUNE", "YELLOW"},
                                             {"BLEU", "BLUE"},   {"BLANC", "WHITE"},  {"NOIR", "BLACK"},
                                             {"ROSE", "PINK"},   {"VIOLET", "PURPLE"}, {"MARRON", "BROWN"}};
    // The capitals serve the suggestions alone; the message still quotes the name as written.
    // Suggestions are tried in order: a French colour word, the same word in capitals, then a near
    // name. "rouge" becomes "ROUGE" and proposes RED.
    string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    string meant;
    for (const auto& pair : french) {
        if (upper == pair[0]) meant = pair[1];
    }
    if (meant.empty() && color_sequence(upper) != nullptr) meant = upper;
    if (meant.empty()) {
        // DEFAULT is accepted apart from the colour table, so it has to be added by hand to the
        // names compared.
        std::vector<string> names{"DEFAULT"};
        for (std::size_t i = 0; i < color_count(); ++i) names.emplace_back(color_name(i));
        std::vector<string> near = nearest_names(upper, names);
        // A single nearest name is proposed; with several, or none, `meant` stays empty and the
        // message lists the colours instead.
        if (near.size() == 1) meant = near.front();
    }
    string message = "couleur inconnue « " + string(name) + " » : la couleur ne change pas";
    message += meant.empty() ? " ; couleurs : " + color_names() + ", DEFAULT"
                             : " ; écrivez ki.color.console('" + meant + "')";
    line.report(name.data(), Severity::warning, message + " (voir kivo --aide " + command + ")", command);
}

// ki.if(ok) on a variable holding a text: its number is 0, the condition always false.
void check_text_condition(LineContext& line, string_view condition) {
    string_view name = trim_view(condition);
    // Only a bare name is judged. With a comparison or an operation the result depends on more
    // than this one text, and check_condition deals with the parts.
    if (comparison_at(name).at != string_view::npos || operator_at(name) != string_view::npos) return;
    if (!line.known_as_text(name)) return;
    // Used below without a null test: it relies on known_as_text having just answered true for the
    // same name, so the two must keep agreeing on which texts are held.
    const string* known = line.text_of(name);
    line.report(name.data(), Severity::warning,
                string(name) + " vaut le texte « " + *known +
                    " », qui compte pour 0 : la condition est toujours fausse ; ki.if teste un nombre (ki.variable " +
                    string(name) + " = 1, puis ki.if(" + string(name) + " > 0)) (voir kivo --aide ki.if)",
                "ki.if");
}

namespace {

// The piece as the handler keeps it: unquoted, trimmed first unless the parameter is raw;
// a joined text as written once it holds a '+', else nothing (it is printed, not joined).
string_view kept(const Parameter& parameter, string_view piece) {
    // The empty result still points at the start of the piece and has size 0, so a joined
    // parameter without '+' passes the length test in fits.
    if (parameter.kind == ArgumentKind::joined) return contains(piece, "+") ? piece : piece.substr(0, 0);
    // Here blanks around the piece do not count towards its length, whereas a raw parameter keeps
    // them.
    if (!parameter.raw) return strip_quotes_trimmed_view(piece);
    if (!quoted_raw(piece)) return piece;
    // A piece of one character gives an empty view at its end, which keeps size() - 2 from
    // wrapping around.
    return piece.size() < 2 ? piece.substr(piece.size()) : piece.substr(1, piece.size() - 2);
}

// The parameter's field limit, in its own words; false when said.
bool fits(LineContext& line, const Command& row, const Parameter& parameter, string_view piece) {
    // A size of 0 means no limit. The comparison is strict: with a size of 8, seven bytes fit and
    // eight are reported. Bytes are counted, so an accented letter in UTF-8 takes two.
    if (parameter.size == 0 || kept(parameter, piece).size() < parameter.size) return true;
    line.report(piece.data(), Severity::error, parameter.too_long, row.name);
    return false;
}

// The items of a list as comma_list cuts them: empty ones dropped, those past at_most unread.
std::vector<string_view> list_items(const Signature& signature, string_view arguments) {
    std::vector<string_view> items;
    for (string_view piece : split_all(arguments, ',')) {
        if (!piece.empty()) items.push_back(piece);
    }
    // The cut comes after empty items are dropped, so they use up no place: "a,,b,c" with at_most
    // 2 keeps a and b. An at_most of 0 keeps the whole list.
    if (signature.at_most != 0 && items.size() > signature.at_most) items.resize(signature.at_most);
    return items;
}

// A word its table does not hold, in the run's words; false when said. The run goes on.
bool looked_up(LineContext& line, const Command& row, const Parameter& parameter, string_view piece) {
    // A parameter without a table counts as found. Otherwise the word is searched in its kept
    // form, so quotes written around it do not make it unknown.
    if (parameter.lookup == nullptr) return true;
    string_view word = kept(parameter, piece);
    if (parameter.lookup->holds(word)) return true;
    line.report(piece.data(), Severity::warning, parameter.lookup->missing(word), row.name);
    return false;
}

// Each item against its parameter (the last one for the items past them); the first too long is said.
void check_items(LineContext& line, const Command& row, const Signature& signature, const std::vector<string_view>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // With two parameters, the third item (index 2) is measured against index 1. The signature
        // must have at least one parameter when there are items, or size() - 1 would wrap around.
        const Parameter& parameter = signature.parameters[std::min(i, signature.parameters.size() - 1)];
        if (!fits(line, row, parameter, items[i])) return;
    }
}

}  // namespace

// Works from the row's Signature, which must not be null. The fields set in it choose the path: a
// list whose first word selects a narrower signature (at_least), a plain list (empty_message), or
// a fixed number of pieces cut at commas. `numbers` false skips check_expression on the number
// parameters, while the rule on their values is still judged.
void check_signature(LineContext& line, const Command& row, string_view arguments, bool numbers) {
    const Signature& signature = *row.signature;
    const std::size_t count = signature.parameters.size();
    // Tested before any splitting, so a wholly empty call gets this message and not the one about
    // missing arguments.
    if (signature.nothing_message != nullptr && arguments.empty()) {
        line.report(arguments.data(), Severity::error,
                    string(signature.nothing_message) + " : " + call_form(row.name, signature), row.name);
        return;
    }
    if (signature.at_least != 0) {
        std::vector<string_view> items = list_items(signature, arguments);
        if (items.size() < signature.at_least) {
            line.report(arguments.data(), Severity::error,
                        string(row.name) + " nécessite " + signature.arity + " : " + call_form(row.name, signature),
                        row.name);
            return;
        }
        // The first word must be known before the rest can be judged, since it decides which
        // signature applies.
        if (!looked_up(line, row, signature.parameters[0], items.front())) return;
        // From here the narrower signature rules. The items are not shifted, so its parameters and
        // its at_least count the selecting word as the first item.
        const Signature* own = signature_for_word(signature, strip_quotes_trimmed_view(items.front()));
        if (own == nullptr) return;
        if (items.size() < own->at_least) {
            line.report(arguments.data(), Severity::error, own->short_message, row.name);
            return;
        }
        check_items(line, row, *own, items);
        return;
    }
    if (signature.empty_message != nullptr) {
        std::vector<string_view> items = list_items(signature, arguments);
        // No return is needed after the finding: check_items has nothing to go through when the
        // list is empty.
        if (items.empty()) line.report(arguments.data(), Severity::error, signature.empty_message, row.name);
        check_items(line, row, signature, items);
        return;
    }
    // A single parameter is measured here, before its content is judged, and several are measured
    // one by one in the loop below; the count tests keep a length from being reported twice.
    if (count == 1 && !fits(line, row, signature.parameters[0], arguments)) return;
    // The run's cut: the first count-1 commas, the last piece keeping the others.
    std::vector<string_view> pieces;
    string_view rest = arguments;
    // Written as i + 1 < count so that a count of 0 does not wrap around. With three parameters,
    // "a,b,c,d" gives "a", "b" and "c,d".
    for (std::size_t i = 0; i + 1 < count; ++i) {
        string_view first, after;
        if (!split_comma(rest, first, after)) {
            line.report(arguments.data(), Severity::error,
                        string(row.name) + " nécessite " + signature.arity + " : " + call_form(row.name, signature),
                        row.name);
            return;
        }
        pieces.push_back(first);
        rest = after;
    }
    pieces.push_back(rest);
    std::vector<double> values;
    // Stays true while the number parameters judged give a value, whether written in the line or
    // worked out from known variables; one missing value turns off the rule check at the end.
    bool literal = true;
    // The variables whose known texts gave some of the values: then a broken rule is a warning.
    std::vector<string_view> known;
    for (std::size_t i = 0; i < count; ++i) {
        const Parameter& parameter = signature.parameters[i];
        string_view text = trim_view(pieces[i]);
        switch (parameter.kind) {
        case ArgumentKind::written:
            // An empty name is reported without leaving the loop, so the parameters after it are
            // still judged.
            if (text.empty()) {
                line.report(pieces[i].data(), Severity::error, string(EMPTY_VARIABLE_NAME) + " : " +
                                                                   call_form(row.name, signature), row.name);
            }
            break;
        case ArgumentKind::number: {
            // This word is accepted in place of a number: it is not read as an expression and adds
            // nothing to `values`.
            if (parameter.also != nullptr && text == parameter.also) break;
            if (!text.empty() && text.front() == ',') {
                // "ki.pytha(14,,40)": the last piece begins with the comma of an empty argument.
                line.report(text.data(), Severity::error,
                            "argument vide entre deux virgules : « " + string(text) +
                                " » est cherché comme variable (" + call_form(row.name, signature) + ")",
                            row.name);
                literal = false;
                break;
            }
            if (numbers) check_expression(line, pieces[i], row.name, false, false);
            // The values serve the number rule alone (and reading one is a question the
            // line checker's memory would have to ask again).
            if (signature.rule == NumberRule::none) break;
            // A plain number is tried first. Failing that, the expression is computed with known
            // variables, and the callback notes each name that supplied a number.
            std::optional<int> value = literal_value(text);
            if (!value) {
                std::size_t before = known.size();
                value = expression_value(text, [&](string_view name) {
                    std::optional<int> number = line.known_number(name);
                    if (number) known.push_back(name);
                    return number;
                });
                // If "a + b" finds a but not b, a is taken back out, so `known` holds only names
                // behind a computed value.
                if (!value) known.resize(before);
            }
            if (value) values.push_back(*value);
            literal = literal && value.has_value();
            break;
        }
        case ArgumentKind::new_database:
        case ArgumentKind::database: {
            string_view id = strip_quotes_trimmed_view(pieces[i]);
            if (valid_database_id(id)) break;
            // For a base that should already exist, the reason is borrowed from
            // invalid_database_id(): its text after the first '(' is appended behind the '('
            // written here. Without any '(' in it, find gives npos, npos + 1 is 0, and the whole
            // text is appended.
            line.report(pieces[i].data(), Severity::error,
                        parameter.kind == ArgumentKind::new_database
                            ? invalid_database_id()
                            : string(DATABASE_NOT_FOUND) + " : « " + string(id) +
                                  " » n'est pas un identifiant que ki.db accepte, aucune base ne le porte (" +
                                  invalid_database_id().substr(invalid_database_id().find('(') + 1),
                        row.name);
            break;
        }
        default:
            break;
        }
        // A text too long ends the whole check, so neither the later parameters nor the number
        // rule are judged after it.
        if (count > 1 && !fits(line, row, parameter, pieces[i])) return;
        // The run stops at the first word it does not find.
        if (!looked_up(line, row, parameter, pieces[i])) return;
    }
    // The rule is judged once the loop has gone through all the parameters, because it can bear on
    // several values together.
    if (signature.rule != NumberRule::none && literal && !keeps_number_rule(signature, values)) {
        // Numbers written in the line break the rule on every run, hence an error. Once a variable
        // took part the result depends on its text at that moment, so it is a warning that quotes
        // the texts used.
        if (known.empty()) {
            line.report(arguments.data(), Severity::error, signature.rule_message, row.name);
        } else {
            line.report(arguments.data(), Severity::warning, string(signature.rule_message) + " : " + values_said(line, known), row.name);
        }
    }
}

// "ki.variable x = 3 * 4" keeps the text "3 * 4": nothing is computed.
void check_stored_expression(LineContext& line, string_view value) {
    // Finds the first operator after the first character, so the sign of "-5" is not taken for a
    // subtraction and value[op - 1] below exists.
    std::size_t op = operator_at(value);
    if (op == string_view::npos) return;
    // "12-05" or "06-12-34" is a text meant as one (a date, a number to dial).
    if (value[op] == '-' && !is_blank(value[op - 1]) && op + 1 < value.size() && !is_blank(value[op + 1])) return;
    auto operand = [&](string_view side) {
        side = trim_view(side);
        // Both sides must look like operands, which keeps ordinary phrases quiet. "3 * 4" is
        // reported; in "1 + 2 + 3" the right side "2 + 3" is neither an integer nor, as a rule, a
        // variable, so nothing is said.
        return is_integer(side) || line.is_set(side);
    };
    if (!operand(value.substr(0, op)) || !operand(value.substr(op + 1))) return;
    line.report(value.data(), Severity::warning,
                "ki.variable garde le texte « " + string(value) + " » tel quel, sans le calculer : ki.math(" + string(value) +
                    ") affiche le résultat",
                "ki.variable");
}

void check_double_quotes(LineContext& line, const Command& row, string_view arguments) {
    for (string_view piece : split_all(arguments, ',')) {
        string_view text = trim_view(piece);
        if (!text.empty() && text.front() == '"') {
            Arguments form = row.arguments;
            // For a module or a package the quotes would become part of the path, so the file
            // named is another one: an error. Elsewhere they merely end up in the text: a warning.
            bool path = form == Arguments::module || form == Arguments::package;
            line.report_quotes(text, path ? Severity::error : Severity::warning,
                        path ? "guillemets doubles: ils feraient partie du chemin; écrivez 'fichier'"
                             : "guillemets doubles: ils ne délimitent pas un texte; écrivez 'texte'",
                        row.name);
            // One finding is enough: a quoted text holding a comma is cut into several pieces
            // here, and the later ones belong to the same mistake.
            return;
        }
    }
}

namespace {

// The joined text as the run builds it (one space between the pieces), when every piece is
// a text or a variable whose text the analysis knows: too long for its field, a warning.
void check_joined_length(LineContext& line, string_view arguments) {
    std::size_t joined = 0;
    bool known = true;
    bool first = true;
    for_each_console_piece(arguments, [&](const ConsolePiece& piece) {
        // A quoted piece counts its own text, a name the length of the variable's known text.
        std::optional<std::size_t> length = piece.quoted ? std::optional<std::size_t>(piece.text.size())
                                                         : line.known_length(piece.text);
        known = length.has_value();
        // Returning false stops the walk. One unknown length makes the total meaningless, so no
        // finding is made at all.
        if (!known) return false;
        // The first piece adds no space: lengths 3 and 4 give 3 + 1 + 4 = 8.
        joined += (first ? 0 : 1) + *length;
        first = false;
        return true;
    });
    // The field's size itself is already too long, the same strict limit as in fits.
    if (!known || joined < JOINED_TEXT_FIELD.size) return;
    line.report(arguments.data(), Severity::warning,
                string(JOINED_TEXT_FIELD.too_long) + " : les morceaux joints font " + std::to_string(joined) +
                    " caractères",
                "ki.console");
}

}  // namespace

// ki.console: a quoted text, a variable, or pieces joined by '+'.
void check_console(LineContext& line, string_view arguments) {
    const char* name = "ki.console";
    auto double_quoted = [&](string_view text) {
        line.report_quotes(text, Severity::error,
                    "guillemets doubles: « " + string(text) + " » est lu comme un nom de variable; écrivez 'texte' (voir kivo --aide ki.console)",
                    name);
    };
    // Must come before the test for a quoted text: a '+' between apostrophes cuts too, so 'a+b' is
    // not one text but the pieces 'a and b'. The callback returns true on its paths, so the walk
    // covers the pieces to the end.
    if (contains(arguments, "+")) {
        check_joined_length(line, arguments);
        bool text_cut = false;
        for_each_console_piece(arguments, [&](const ConsolePiece& console) {
            // `raw` places the finding when the piece is blank; `text` is what is judged.
            string_view piece = console.raw;
            string_view text = console.text;
            if (console.quoted) return true;
            if (text.empty()) {
                // Looked up under the empty name, which «ki.input(, ...)» can set.
                if (line.is_set("")) return true;
                line.report(piece.data(), Severity::error, "morceau vide entre deux '+': il est cherché comme variable", name);
            } else if (text.front() == '"') {
                double_quoted(text);
            } else if (comma_between_pieces(line, text)) {
                // Said as the comma it is.
            } else if (text.front() == '\'' || text.back() == '\'') {
                // Both halves of a text cut by its '+' are one mistake.
                if (text_cut) return true;
                // For 'a+b' the piece 'a is reported and sets this flag, and b' is then passed
                // over. The flag lasts for the whole call, so a second cut text in it is not
                // reported either.
                text_cut = true;
                line.report(text.data(), Severity::error,
                            "« " + string(text) + " » n'est ni un texte entre apostrophes ni une variable: un '+' coupe "
                            "aussi les textes (voir kivo --aide ki.console)",
                            name);
            } else if (!number_for_console(line, text)) {
                line.read(text, name);
            }
            return true;
        });
        return;
    }
    // Tested on the untrimmed text: blanks outside the apostrophes make it fail, and the chain
    // below explains them.
    if (quoted_raw(arguments)) return;
    string_view text = trim_view(arguments);
    // A variable that exists under exactly this text takes precedence, so a slip is looked for
    // only when no such variable is set.
    if (string slip = line.is_set(text) ? "" : console_slip(text, [&line](string_view word) { return line.is_set(word); });
        !slip.empty()) {
        // (Typographic quotes get the checker's requoting fix.)
        line.report_quotes(text, Severity::error, slip + " (voir kivo --aide ki.console)", name);
        return;
    }
    // The chain goes from empty to plain name, and its order matters: front() and back() need a
    // text that is not empty, and the later branches count on the quote cases being gone.
    if (text.empty()) {
        line.report(arguments.data(), Severity::error, "ki.console() sans texte: écrivez ki.console('texte')", name);
    } else if (quoted_raw(text)) {
        // The text is quoted once trimmed but was not as written, so blanks outside the
        // apostrophes are the only difference.
        line.report(arguments.data(), Severity::error,
                    "espace entre la parenthèse et l'apostrophe: le texte est lu comme un nom de variable", name);
    } else if (text.front() == '"' && text.size() > 1 && text.back() == '"' && !contains(text, "'")) {
        // The proposed call puts the inside between apostrophes, which works only if it holds
        // none; "l'ami" in double quotes falls to the general message below.
        line.report_quotes(text, Severity::error,
                    "guillemets doubles : écrivez ki.console('" + string(text.substr(1, text.size() - 2)) +
                        "') avec des apostrophes ' ; entre guillemets doubles, « " + string(text) +
                        " » est lu comme un nom de variable",
                    name);
    } else if (text.front() == '"') {
        double_quoted(text);
    } else if (comma_between_pieces(line, text)) {
        // Said as the comma it is.
    } else if (std::count(text.begin(), text.end(), '\'') == 1 && (text.front() == '\'' || text.back() == '\'')) {
        // Exactly one apostrophe, at one end: 'abc lacks the closing one and abc' the opening one.
        // The inside is the text without it.
        string inside(text.front() == '\'' ? text.substr(1) : text.substr(0, text.size() - 1));
        line.report(text.data(), Severity::error,
                    string("apostrophe ") + (text.front() == '\'' ? "fermante" : "ouvrante") +
                        " manquante : écrivez ki.console('" + inside + "') ; sans elle, « " + string(text) +
                        " » est lu comme un nom de variable",
                    name);
    } else if (contains(text, "'")) {
        line.report(text.data(), Severity::error,
                    "apostrophe manquante: « " + string(text) + " » est lu comme un nom de variable", name);
    } else if (text.size() != arguments.size()) {
        // No quote or comma problem is left here, so a difference in size means blanks around a
        // name. Pieces joined by '+' do not get this message, as their trimmed text is judged.
        line.report(arguments.data(), Severity::error,
                    "espaces autour du nom: la variable est cherchée avec eux; écrivez ki.console(" + string(text) + ")",
                    name);
    } else if (!number_for_console(line, text)) {
        line.read_console_word(text);
    }
}

// The evaluator computes one operation at most: the first '+', '-', '*' or '/' after the
// first character; each side is a number (its leading digits) or a variable name.
void check_expression(LineContext& line, string_view expression, const char* command, bool condition,
                               bool operators) {
    // Splits an expression as the evaluator does and judges both sides. The whole-expression
    // mistakes come first and return, because cutting such a text would only produce misleading
    // findings about its halves.
    string_view text = trim_view(expression);
    // Both words are accepted as they stand, without being looked up as variables.
    if (text == "true" || text == "false") return;
    if (text.empty()) {
        line.report(expression.data(), Severity::error, "valeur vide: elle est cherchée comme variable", command);
        return;
    }
    std::size_t bracket = text.find_first_of("()");
    if (bracket != string_view::npos) {
        line.report(text.data() + bracket, Severity::error,
                    "pas de parenthèses dans un calcul: une seule opération, sans priorité (voir kivo --aide " + string(command) + ")",
                    command);
        return;
    }
    // The search skips the first character, so "-5 + 3" is cut at the '+'. In "3 * -2" the cut is
    // at the '*', and the right side keeps its sign as a number.
    std::size_t op = operator_at(text);
    if (op == string_view::npos) {
        // Without an operator the text is both the operand and the whole quoted in the messages.
        check_operand(line, text, text, command, condition, operators);
        return;
    }
    string_view right = trim_view(text.substr(op + 1));
    check_operand(line, trim_view(text.substr(0, op)), text, command, condition, operators);
    check_operand(line, right, text, command, condition, operators);
    // The evaluator reads a literal divisor as it reads any literal: "0" and "00" are zero.
    std::optional<int> divisor = literal_operand(right);
    // A zero written in the line is certain to fail, hence an error, in addition to what
    // check_operand may have said of the same side.
    if (text[op] == '/' && divisor && *divisor == 0) {
        line.report(right.data(), Severity::error, string(DIVISION_BY_ZERO) + " : « " + string(text) + " »", command);
    } else if (text[op] == '/' && !divisor && line.known_number(right) == 0) {
        line.report(right.data(), Severity::warning,
                    string(DIVISION_BY_ZERO) + " : « " + string(text) + " », " + values_said(line, {right}),
                    command);
    }
}

// As the condition statement does: ">=" anywhere, else "<=", else the first '<' or '>'.
void check_condition(LineContext& line, string_view condition, const char* command) {
    string_view text = trim_view(condition);
    // The evaluator's own order of search decides the cut: "a < b >= c" is split at ">=", and the
    // left side "a < b" is then reported by check_operand as a second comparison.
    Comparison comparison = comparison_at(text);
    std::size_t op = comparison.at;
    std::size_t length = comparison.length;
    // A condition without a comparison, such as a bare variable or "a + 1", is judged as one
    // expression.
    if (op == string_view::npos) {
        check_expression(line, text, command, true, true);
        return;
    }
    // `length` steps over the whole sign: in "a >= 3" the cut is at 2 with length 2, giving "a "
    // and " 3", trimmed by check_expression. A missing side, as in "a <", arrives empty and is
    // reported there as an empty value.
    check_expression(line, text.substr(0, op), command, true, true);
    check_expression(line, text.substr(op + length), command, true, true);
}

