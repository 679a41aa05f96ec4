/*
 * Spots four slips in a statement's arguments and reports each as a warning through the
 * LineContext, with a corrected line in the message. The checks are independent and keep no state.
 * Recognising names and rewriting values or texts is left to kivo_value, kivo_text_piece and
 * is_plain_name, whose empty result means that no sure rewriting exists. Positions passed to
 * report point into the views received, so these must be views of the line's own text.
 */
#include "check/slip_findings.h"

#include <cctype>
#include <string>

#include "check/slips.h"
#include "check/text.h"
#include "rules/line.h"

using namespace check;
using std::string;
using std::string_view;

void check_variable_slips(LineContext& line, string_view name, string_view value) {
    const char* command = "ki.variable";
    // The value starts after the first '=', so a leading '=' here is the second one of "==". For x
    // == 5 the value is "= 5" and the advice gives x = 5. This slip returns at once, so a line
    // gets one warning at most.
    if (!value.empty() && value.front() == '=') {
        string_view meant = trim_view(value.substr(1));
        // Empty for a calculation, for instance; the message then repeats what was written.
        string fixed = kivo_value(meant);
        line.report(value.data(), Severity::warning,
                    "un seul = : écrivez ki.variable " + string(name) + " = " + (fixed.empty() ? string(meant) : fixed) +
                        " (avec ==, " + string(name) + " vaudrait le texte « " + string(value) + " »)",
                    command);
        return;
    }
    if (name.find_first_of(" \t") == string_view::npos) return;
    string joined(name);
    // Blanks are replaced one for one: "mon nom" becomes mon_nom.
    for (char& c : joined) {
        if (c == ' ' || c == '\t') c = '_';
    }
    line.report(name.data(), Severity::warning,
                "un nom de variable s'écrit sans espace : écrivez ki.variable " + joined + " = " + string(value) +
                    ", puis " + joined + " partout où vous l'utilisez",
                command);
}

void check_input_order(LineContext& line, string_view arguments) {
    string_view first, rest;
    if (!split_comma(arguments, first, rest)) return;
    first = trim_view(first);
    rest = trim_view(rest);
    // A plain name in first place is the expected order, so nothing is said. Otherwise a quoted
    // text or a whole number can serve as the question.
    string question = first.empty() || is_plain_name(first) ? "" : kivo_text_piece(first);
    if (question.empty() || !is_plain_name(rest)) return;
    line.report(first.data(), Severity::warning,
                "la variable vient d'abord, puis la question : écrivez ki.input(" + string(rest) + ", " + question +
                    ") (ici rien n'est demandé)",
                "ki.input");
}

bool check_delay_unit(LineContext& line, string_view arguments) {
    string_view text = trim_view(arguments);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // At most six digits, so that stol cannot overflow.
    if (digits == 0 || digits > 6) return false;
    string unit(trim_view(text.substr(digits)));
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    long number = std::stol(string(text.substr(0, digits)));
    long factor = 0;
    if (unit == "s" || unit == "sec" || unit == "seconde" || unit == "secondes") factor = 1000;
    else if (unit == "ms") factor = 1;
    else if (unit == "min" || unit == "minute" || unit == "minutes") factor = 60000;
    // An unlisted unit gives no warning: "1.5s" leaves ".5s" after the digits and returns false.
    // "2 min" gives 120000.
    if (factor == 0) return false;
    line.report(text.data() + digits, Severity::warning,
                "ki.delai compte en millisecondes, sans unité : écrivez ki.delai(" + std::to_string(number * factor) +
                    ") (1 seconde = 1000)",
                "ki.delai");
    return true;
}

void check_text_compared(LineContext& line, string_view condition) {
    string_view text = trim_view(condition);
    Comparison comparison = comparison_at(text);
    if (comparison.at == string_view::npos) return;
    for (string_view side : {text.substr(0, comparison.at), text.substr(comparison.at + comparison.length)}) {
        side = trim_view(side);
        if (!is_plain_name(side)) continue;
        // (An empty text is 0 as a number would be: nothing to say of it.)
        std::optional<std::size_t> form = line.reading_of(side, TextReading::form);
        // Form 3 is a text that is neither empty nor starts with a digit. Asking for the form
        // first means the whole text is requested only once the warning is certain, which keeps
        // the line's memory from depending on it needlessly.
        if (!form || *form != 3) continue;
        const string* known = line.text_of(side);
        line.report(side.data(), Severity::warning,
                    string(side) + " vaut « " + *known + " », qui n'est pas un nombre : il compte pour 0 dans la "
                    "comparaison ; une réponse se donne en chiffres (18, pas dix-huit)",
                    "ki.if");
        return;
    }
}
