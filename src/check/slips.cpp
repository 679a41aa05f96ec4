/*
 * Turns a learner's mistaken line into French advice, with a corrected Kivo line when the pieces
 * are simple enough to translate. The public functions take views of the line and return a new
 * string, where "" means nothing to say; they keep no state between calls. Helpers recognise
 * names, whole numbers and texts between marks, and the advice functions join the results back
 * into Kivo syntax. When a part cannot be translated, they fall back on a general example or stay
 * silent. The last function works on raw bytes instead, to recognise a file that is not saved in
 * UTF-8.
 */
#include "check/slips.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "check/text.h"
#include "rules/line.h"
#include "rules/names.h"

namespace {

using namespace check;
using std::string;
using std::string_view;

bool is_letter(char c) {
    // The cast is needed because isalpha is undefined for a negative char, which a byte of an
    // accented letter can be.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool is_simple_name(string_view text) {
    return is_name(text, PLAIN_NAME);
}

bool is_whole_number(string_view text) {
    // Only a minus is accepted as sign, and "-" alone is no number. The length is not limited, so
    // a caller that converts the digits must bound it first.
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

string lower(string_view text) {
    string copy(text);
    // Works byte by byte, so the copy has the length of the original and a size measured on one
    // can cut the other.
    for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return copy;
}

bool starts_with_word(string_view text, string_view word) {
    // The word must already be in lower case, since only the text is folded.
    if (text.size() < word.size() || lower(text.substr(0, word.size())) != word) return false;
    // The word must end there: "printf" does not match "print", nor "sinon" "si", so the order of
    // words in the callers' lists does not matter here. A digit, a blank or a parenthesis ends the
    // word.
    return text.size() == word.size() || !is_letter(text[word.size()]);
}

// The pairs of marks a learner puts around a text: the typewriter ones and those a
// word processor or a phone puts in place of them.
struct QuotePair {
    const char* open;
    const char* close;
};
// Typographic marks take several bytes in UTF-8, so they are held as strings and cut by their
// size, not as single characters.
constexpr QuotePair quote_pairs[] = {
    {"'", "'"},           {"\"", "\""},         {"\u2019", "\u2019"}, {"\u2018", "\u2019"}, {"\u201C", "\u201D"},
    {"\u201D", "\u201D"}, {"\u00AB", "\u00BB"}, {"\u2039", "\u203A"}, {"\u201E", "\u201C"},
};

// The inside of a text between one of the pairs, or false. The blanks a French
// keyboard puts inside guillemets (a no-break space) go with them.
bool text_between_marks(string_view piece, string& inside) {
    for (const QuotePair& pair : quote_pairs) {
        string_view open = pair.open, close = pair.close;
        // The size test stops a lone mark from serving as both opening and closing one.
        if (piece.size() < open.size() + close.size() || !starts_with(piece, open) ||
            piece.substr(piece.size() - close.size()) != close) {
            continue;
        }
        string_view body = piece.substr(open.size(), piece.size() - open.size() - close.size());
        if (open == "\u00AB" || open == "\u2039") {
            for (string_view blank : {"\u00A0", "\u202F", " "}) {
                while (starts_with(body, blank)) body.remove_prefix(blank.size());
                while (body.size() >= blank.size() && body.substr(body.size() - blank.size()) == blank)
                    body.remove_suffix(blank.size());
            }
        }
        // The inside may be empty, as for two marks side by side, which is why success is told by
        // the return value. Only the ends were compared: marks within the body stay in it.
        inside = string(body);
        return true;
    }
    return false;
}

// Cuts at each `separator` outside a text between marks of the same kind.
std::vector<string_view> cut_outside_texts(string_view text, char separator) {
    std::vector<string_view> pieces;
    char quote = '\0';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote != '\0') {
            // Only the mark that opened the text closes it, so the apostrophe and the comma of
            // "l'ami, ici" cut nothing.
            if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is added even when empty, so the result has at least one piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// print("Bonjour", nom) → 'Bonjour' + nom: the pieces of another language's display
// as ki.console joins them ('+' puts one space, as print's comma does); "" when a
// piece is not a text, a name or a number.
string console_arguments(string_view arguments) {
    string joined;
    for (string_view piece : cut_outside_texts(arguments, ',')) {
        string text = kivo_text_piece(trim_view(piece));
        // One piece that cannot be translated drops the whole list, since half a line would be
        // wrong advice. For "Total", 3, n the result is 'Total' + '3' + n.
        if (text.empty()) return "";
        if (!joined.empty()) joined += " + ";
        joined += text;
    }
    return joined;
}

// "(...)" after a word, as a call: the inside, or false.
bool call_arguments(string_view rest, string_view& inside) {
    rest = trim_view(rest);
    // With fewer than two characters, a single parenthesis could not be both ends. "()" succeeds
    // with an empty inside.
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
    inside = trim_view(rest.substr(1, rest.size() - 2));
    return true;
}

string display_advice(string_view arguments) {
    string joined = console_arguments(arguments);
    // With nothing to show or a piece that cannot be translated, such as a calculation, the advice
    // is a fixed example.
    if (joined.empty() || arguments.empty()) {
        return "pour afficher, écrivez ki.console('Bonjour') : le texte entre apostrophes droites '";
    }
    return "pour afficher, écrivez ki.console(" + joined + ")";
}

// "age > 10" as ki.if takes it, or "" (the sides must be names or numbers, the sign
// one that ki.if knows).
string kivo_condition(string_view condition) {
    condition = trim_view(condition);
    // Peels off outer pairs, so "((age > 10))" becomes "age > 10". In "(a) > (b)" the two ends do
    // not belong together; the sides left over, "a)" and "(b", then give "".
    while (condition.size() >= 2 && condition.front() == '(' && condition.back() == ')')
        condition = trim_view(condition.substr(1, condition.size() - 2));
    Comparison comparison = comparison_at(condition);
    if (comparison.at == string_view::npos) return "";
    string_view left = trim_view(condition.substr(0, comparison.at));
    string_view right = trim_view(condition.substr(comparison.at + comparison.length));
    auto side = [](string_view text) { return is_simple_name(text) || is_whole_number(text); };
    if (!side(left) || !side(right)) return "";
    return string(left) + " " + string(condition.substr(comparison.at, comparison.length)) + " " + string(right);
}

string condition_advice(string_view condition) {
    // "==" and "!=" come before "=", which both contain, so that the message names the sign as
    // written. Conditions with <= or >= are let through, since their "=" belongs to a sign ki.if
    // knows.
    for (string_view sign : {"==", "!=", "="}) {
        if (contains(condition, sign) && !contains(condition, "<=") && !contains(condition, ">=")) {
            return "une condition s'écrit ki.if(...), qui compare avec <, >, <= ou >= : il n'y a pas de " + string(sign) +
                   " (voir kivo --aide ki.if)";
        }
    }
    string kivo = kivo_condition(condition);
    return "une condition s'écrit ki.if(" + (kivo.empty() ? string("age > 10") : kivo) +
           ") ; puis, sur les lignes suivantes : ki.alors {, les instructions, } (voir kivo --aide ki.if)";
}

constexpr const char* repeat_advice =
    "pour répéter des instructions, écrivez-les plusieurs fois ou mettez-les dans une fonction (voir kivo --aide "
    "ki.fonction)";
string loop_advice() {
    return string("Kivo n'a pas de boucle qui répète un bloc : ki.for, ki.while et ki.loop comptent des tours sans "
                  "rien exécuter d'autre ; ") + repeat_advice;
}

// "for i in range(3):" → ki.for(i, 0, 2), which counts the same turns.
string for_advice(string_view statement) {
    // Skips the three letters of "for", which the caller has checked. For "i in range(3)", " in "
    // is at 1 and "range(" at 5, which leaves the name i and the single bound 3.
    string_view rest = trim_view(statement.substr(3));
    std::size_t in = rest.find(" in ");
    std::size_t range = rest.find("range(");
    if (in == string_view::npos || range == string_view::npos) return loop_advice();
    string_view name = trim_view(rest.substr(0, in));
    string_view inside = rest.substr(range + 6);
    std::size_t close = inside.find(')');
    if (!is_simple_name(name) || close == string_view::npos) return loop_advice();
    std::vector<string_view> bounds = split_all(inside.substr(0, close), ',');
    for (string_view& bound : bounds) bound = trim_view(bound);
    // A third bound would be a step, which this translation does not handle. Under nine
    // characters, each bound fits a long, so stol cannot fail.
    if (bounds.empty() || bounds.size() > 2 ||
        !std::all_of(bounds.begin(), bounds.end(), [](string_view b) { return is_whole_number(b) && b.size() < 9; })) {
        return loop_advice();
    }
    long start = bounds.size() == 2 ? std::stol(string(bounds[0])) : 0;
    // The end of range is excluded, so one is taken off: range(3) gives 0 to 2 and range(2, 5)
    // gives 2 to 4.
    long end = std::stol(string(bounds.back())) - 1;
    // An empty range such as range(0) would give an end of -1; there are no turns to translate.
    if (end < start) return loop_advice();
    return "écrivez ki.for(" + string(name) + ", " + std::to_string(start) + ", " + std::to_string(end) +
           ") : cette boucle compte les mêmes tours, mais ne répète pas de bloc ; " + repeat_advice;
}


// nom = input("Ton nom ?"), and the same inside int(...).
string input_advice(string_view name, string_view call) {
    string_view inside;
    std::size_t open = call.find('(');
    // Kept when the call's parentheses or the marks of its text are not found.
    string question = "'Ta réponse ?'";
    if (open != string_view::npos && call_arguments(call.substr(open), inside)) {
        // Goes inward through nested calls: int(input("Age ?")) first leaves input("Age ?"), then
        // "Age ?". A question that itself ends in a parenthesis is spared, because its closing
        // mark comes last. Each turn removes at least the two parentheses, so the loop ends.
        while (!inside.empty() && inside.back() == ')' && inside.find('(') != string_view::npos) {
            std::size_t inner = inside.find('(');
            inside = trim_view(inside.substr(inner + 1, inside.size() - inner - 2));
        }
        string text;
        if (text_between_marks(trim_view(inside), text)) question = "'" + text + "'";
    }
    string variable = name.empty() ? "reponse" : string(name);
    return "pour poser une question, écrivez ki.input(" + variable + ", " + question + ") : la réponse va dans " +
           variable;
}

}  // namespace

bool is_plain_name(string_view text) {
    return is_simple_name(text);
}

string kivo_value(string_view value) {
    value = trim_view(value);
    // A semicolon from another language's habit is dropped, so "Tom"; becomes 'Tom'.
    if (!value.empty() && value.back() == ';') value = trim_view(value.substr(0, value.size() - 1));
    string inside;
    // An empty text returns two apostrophes, so "" can only mean that the value is not a text, a
    // number or a name.
    if (text_between_marks(value, inside)) return "'" + inside + "'";
    if (is_whole_number(value) || is_simple_name(value)) return string(value);
    return "";
}

string kivo_text_piece(string_view piece) {
    // Unlike kivo_value, this puts a number between apostrophes, because ki.console joins texts
    // and variables. The piece is not trimmed here; callers do it.
    if (is_whole_number(piece)) return "'" + string(piece) + "'";
    if (is_simple_name(piece)) return string(piece);
    string inside;
    if (!text_between_marks(piece, inside)) return "";
    return "'" + inside + "'";
}

// Tries the habits in turn and returns at the first that fits. Commands with a capital come first,
// then display words, block words and input words; the assignment comes last because '=' can also
// occur inside the others, as in a condition or a displayed text.
string habit_advice(string_view statement) {
    string_view inside;
    // Ki.console, KI.console: the command written with a capital.
    if (statement.size() > 3 && lower(statement.substr(0, 3)) == "ki." && !starts_with(statement, "ki.")) {
        string name = lower(name_at(statement));
        string_view rest = statement.substr(name.size());
        string fixed = name + string(rest);
        if (name == "ki.console" && call_arguments(rest, inside) && !console_arguments(inside).empty())
            fixed = name + "(" + console_arguments(inside) + ")";
        return "écrivez ki en minuscules : " + fixed;
    }
    // Display words of Python, JavaScript, C, the shell and French.
    for (string_view word : {"print", "println", "printf", "puts", "echo", "afficher", "affiche", "ecrire", "écrire",
                             "console.log", "system.out.println", "document.write", "alert"}) {
        if (!starts_with_word(statement, word)) continue;
        string_view rest = trim_view(statement.substr(word.size()));
        if (!rest.empty() && rest.back() == ';') rest = trim_view(rest.substr(0, rest.size() - 1));
        if (call_arguments(rest, inside)) return display_advice(inside);
        // Without parentheses, as in echo "Salut", what follows the word is taken as the
        // arguments.
        return display_advice(rest);
    }
    string_view line = statement;
    // The ':' or '{' that opens a block elsewhere is removed for the block words below; the input
    // and assignment tests go back to the whole statement.
    if (!line.empty() && (line.back() == ':' || line.back() == '{')) line = trim_view(line.substr(0, line.size() - 1));
    for (string_view word : {"if", "si"}) {
        if (!starts_with_word(line, word)) continue;
        string_view condition = trim_view(line.substr(word.size()));
        for (string_view tail : {"alors", "then"}) {
            // "if age > 10 then" is left with "age > 10". The strict size test keeps a condition
            // made of the tail word alone.
            if (condition.size() > tail.size() && lower(condition.substr(condition.size() - tail.size())) == tail)
                condition = trim_view(condition.substr(0, condition.size() - tail.size()));
        }
        return condition_advice(condition);
    }
    for (string_view word : {"else", "sinon", "} else", "}else"}) {
        // The whole line must be the word, so "else if" is not taken for a plain else.
        if (lower(line) == word) {
            return line.front() == '}' ? "sinon s'écrit ki.autre : écrivez } ki.autre {"
                                       : "sinon s'écrit ki.autre, suivi de { : écrivez ki.autre {";
        }
    }
    for (string_view word : {"then", "alors"}) {
        if (lower(line) == word) return "alors s'écrit ki.alors, suivi de { : écrivez ki.alors {";
    }
    // Tested apart from the other loop words, because a "for" over a range has an equivalent that
    // counts the same turns.
    if (starts_with_word(line, "for")) return for_advice(line);
    for (string_view word : {"while", "tant que", "tantque", "repeat", "répéter", "repeter", "loop", "pour"}) {
        if (starts_with_word(line, word)) return loop_advice();
    }
    for (string_view word : {"input", "demander", "lire", "scanf", "read"}) {
        if (starts_with_word(statement, word)) return input_advice("", statement);
    }
    // x = 5, var x = 5, let x = 5: a variable of another language.
    std::size_t equals = statement.find('=');
    // Only a single '=' with something after it is an assignment; "x == 5" gets no advice from
    // here.
    if (equals != string_view::npos && equals + 1 < statement.size() && statement[equals + 1] != '=') {
        string_view left = trim_view(statement.substr(0, equals));
        // Accepts ":=" too: in "x := 5" the left side is "x :", then x.
        if (!left.empty() && left.back() == ':') left = trim_view(left.substr(0, left.size() - 1));
        for (string_view word : {"var ", "let ", "const ", "int ", "string ", "variable "}) {
            // Each word ends with a blank, so a name that merely starts with the same letters is
            // left whole. The loop goes on after a match, so "const int x" loses both words.
            if (lower(left.substr(0, std::min(left.size(), word.size()))) == word) left = trim_view(left.substr(word.size()));
        }
        string_view right = trim_view(statement.substr(equals + 1));
        if (!is_simple_name(left)) return "";
        for (string_view word : {"input", "int(input", "float(input", "prompt", "demander"}) {
            // Reading an answer is tested before the value, since a call would otherwise get the
            // advice meant for a calculation.
            if (starts_with(right, word)) return input_advice(left, right);
        }
        string value = kivo_value(right);
        // For instance "x = 2 + 3": the right side is no single text, number or name, so the
        // advice shows the form to use without guessing the value.
        if (value.empty()) {
            return "une variable se crée avec ki.variable " + string(left) +
                   " = valeur ; un calcul s'écrit ki.math(2 + 3) (voir kivo --aide ki.variable)";
        }
        return "une variable se crée avec ki.variable : écrivez ki.variable " + string(left) + " = " + value;
    }
    return "";
}

string command_word_advice(string_view written, string_view statement, const std::vector<string>& names) {
    struct Word {
        string_view meant;
        // Sized for the longest row, ki.console's, which fills all 13 places; a longer one needs a
        // larger bound. Shorter rows end in empty views.
        string_view words[13];
    };
    static constexpr Word words[] = {
        {"ki.if", {"si", "if"}},
        {"ki.autre", {"sinon", "else", "autrement"}},
        {"ki.alors", {"then", "donc"}},
        {"ki.console", {"afficher", "affiche", "print", "println", "ecrire", "écrire", "ecris", "écris", "dire", "log",
                        "echo", "texte", "message"}},
        {"ki.input", {"demander", "demande", "question", "lire", "saisir", "saisie", "entree", "entrée"}},
        {"ki.delai", {"attendre", "attente", "pause", "sleep", "wait", "delay", "delais", "délai"}},
        {"ki.math", {"calcul", "calculer", "calcule", "maths", "calc"}},
        {"ki.color.console", {"couleur", "color", "colour"}},
        {"ki.variable", {"var", "variables", "let"}},
        {"ki.for", {"pour"}},
        {"ki.while", {"tantque"}},
        {"ki.loop", {"repeter", "répéter", "boucle", "repete", "répète"}},
    };
    // Skips the three characters of "ki.", or fewer when the word is shorter.
    string_view word = written.substr(std::min<std::size_t>(3, written.size()));
    string folded = lower(word);
    string meant;
    for (const Word& entry : words) {
        for (string_view synonym : entry.words) {
            // The empty places at the end of a row must be skipped, or "ki." with nothing after it
            // would match them.
            if (!synonym.empty() && folded == synonym) meant = entry.meant;
        }
    }
    bool capital = false;
    if (meant.empty()) {
        string whole = "ki." + folded;
        // No synonym fits, so the word may be a real command written with capitals: ki.Console
        // folds to ki.console, found among the names. Anything else gets no advice here.
        capital = std::find(names.begin(), names.end(), whole) != names.end();
        if (!capital) return "";
        meant = whole;
    }
    string_view rest = statement.substr(std::min(statement.size(), statement.find(written) + written.size()));
    string fixed = meant + string(rest);
    string_view inside;
    // For ki.print("Salut") the arguments are rewritten as well, which gives ki.console('Salut').
    // If a piece does not translate, the text after the command is kept as it was.
    if (meant == "ki.console" && call_arguments(rest, inside) && !console_arguments(inside).empty())
        fixed = meant + "(" + console_arguments(inside) + ")";
    if (capital) return "écrivez " + meant + " en minuscules : " + fixed;
    return string(written) + " n'existe pas, la commande s'appelle " + meant + " : écrivez " + fixed + " (voir kivo --aide " +
           meant + ")";
}

// Looks for three slips in turn: wrong marks, then an extra parenthesis, then a missing '+'.
// is_set may be empty, in which case words cannot be told from variables and the advice for
// unquoted text is not given.
string console_slip(string_view arguments, const std::function<bool(string_view)>& is_set) {
    string text;
    // ki.console(’Bonjour’): marks that Kivo does not take for the ends of a text.
    if (!arguments.empty() && arguments.front() != '\'' && arguments.front() != '"' &&
        text_between_marks(arguments, text)) {
        return "ces guillemets ne délimitent pas un texte en Kivo : écrivez ki.console('" + text +
               "') avec l'apostrophe droite ' (celle de la touche 4 du clavier)";
    }
    // ki.console('fin')): one ')' too many.
    string_view trimmed = arguments;
    while (!trimmed.empty() && trimmed.back() == ')') trimmed = trim_view(trimmed.substr(0, trimmed.size() - 1));
    // Something must have been taken off the end, and the parentheses that remain must balance, so
    // that one belonging to the text is not counted as extra.
    if (trimmed.size() != arguments.size() && quoted_raw(trimmed) && trimmed.size() >= 2 &&
        std::count(trimmed.begin(), trimmed.end(), '(') == std::count(trimmed.begin(), trimmed.end(), ')')) {
        return "une parenthèse ) de trop : écrivez ki.console(" + string(trimmed) + ")";
    }
    // ki.console('Bonjour' prenom): the '+' between two pieces forgotten.
    std::vector<string> pieces;
    // Stays true until a quoted text or an existing variable is met; the pieces are then probably
    // words of a sentence without its apostrophes.
    bool bare_words_only = true;
    string_view rest = arguments;
    while (!rest.empty()) {
        std::size_t end;
        if (rest.front() == '\'') {
            end = rest.find('\'', 1);
            // An unclosed text is a different slip, about which this function says nothing.
            if (end == string_view::npos) return "";
            ++end;
        } else {
            // A word stops at a blank or an apostrophe, so prenom'!' is cut into prenom and '!'
            // even with no space between them.
            end = 0;
            while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end])) && rest[end] != '\'') ++end;
        }
        string piece = kivo_text_piece(rest.substr(0, end));
        // A piece that is not a text, a name or a whole number makes the advice unsure, so none is
        // given.
        if (piece.empty()) return "";
        if (rest.front() == '\'' || (is_set && is_set(rest.substr(0, end)))) bare_words_only = false;
        pieces.push_back(piece);
        rest = trim_view(rest.substr(end));
    }
    // A single piece has no neighbour to be joined to.
    if (pieces.size() < 2) return "";
    // For Bonjour tout le monde, where no word is a variable, one pair of apostrophes around the
    // whole is better than a '+' between words. With 'Bonjour' prenom the first piece is quoted,
    // so the advice below gives 'Bonjour' + prenom.
    if (bare_words_only && is_set) {
        return "un texte s'écrit entre apostrophes : écrivez ki.console('" + string(arguments) +
               "') (sans elles, chaque mot est cherché comme une variable)";
    }
    string joined;
    for (const string& piece : pieces) joined += (joined.empty() ? "" : " + ") + piece;
    return "il manque un + entre les morceaux : écrivez ki.console(" + joined + ")";
}

string unclosed_block_advice(string_view open_word, unsigned long long open_line) {
    return "il manque } pour fermer le bloc " + string(open_word) + " ouvert ligne " + std::to_string(open_line) +
           " : ajoutez une ligne } avant celle-ci (un bloc ne peut pas en contenir un autre)";
}

string bare_block_word_advice(string_view word) {
    return "mettez { au bout de la ligne : écrivez " + string(word) + " { (sans {, " + string(word) +
           " n'ouvre pas de bloc)";
}

string lone_brace_advice(unsigned long long word_line) {
    // 0 stands for no line number to name; the advice then points to the line above in words.
    if (word_line != 0) {
        return "ce { seul sur sa ligne n'ouvre rien : mettez-le au bout de la ligne " + std::to_string(word_line) +
               " et retirez cette ligne";
    }
    return "ce { seul sur sa ligne n'ouvre rien : retirez cette ligne et mettez { au bout de la ligne ki.alors ou "
           "ki.autre au-dessus";
}

namespace {

// The length of the well-formed UTF-8 character at `text`, or 0.
std::size_t utf8_length(string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte without a test, so the text must not be empty; encoding_advice calls it
    // only before the end of the line.
    unsigned char first = byte(0);
    if (first < 0x80) return 1;
    // 0x80 to 0xBF can only continue a character, 0xC0 and 0xC1 would only start overlong forms,
    // and bytes above 0xF4 would pass U+10FFFF: all of them give 0.
    std::size_t length = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                       : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
    // Also refuses a character cut off by the end of the text, before its missing bytes are read.
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // A continuation byte has 10 as its top two bits.
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((first == 0xE0 && byte(1) < 0xA0) || (first == 0xED && byte(1) > 0x9F) || (first == 0xF0 && byte(1) < 0x90) ||
        (first == 0xF4 && byte(1) > 0x8F)) {
        return 0;
    }
    return length;
}

// What a byte of Latin-1 or Windows-1252 stands for, written in UTF-8.
string single_byte_character(unsigned char byte) {
    // Indexed by the byte minus 0x80. The empty entries are codes that Windows-1252 leaves
    // undefined; encoding_advice then speaks of "un caractère" without showing one.
    static constexpr const char* windows_1252[32] = {
        "€", "", "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "", "Ž", "",
        "", "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", "", "ž", "Ÿ"};
    if (byte >= 0x80 && byte < 0xA0) return windows_1252[byte - 0x80];
    string character;
    // From 0xA0 on, the byte is the code point itself, written as two UTF-8 bytes: 0xE9 gives 0xC3
    // 0xA9, which is é. This holds only for bytes from 0x80 up, and those below never fail
    // utf8_length.
    character += static_cast<char>(0xC0 | (byte >> 6));
    character += static_cast<char>(0x80 | (byte & 0x3F));
    return character;
}

const char* const save_as_utf8 = "enregistrez le fichier en UTF-8 (dans l'éditeur : Enregistrer sous, codage UTF-8)";

}  // namespace

string encoding_advice(string_view raw_line, bool& utf16) {
    utf16 = false;
    // UTF-16 puts a NUL beside nearly every ASCII character; one NUL in a line is a stray byte.
    std::size_t nuls = static_cast<std::size_t>(std::count(raw_line.begin(), raw_line.end(), '\0'));
    // The byte order mark is found only where the text begins, so other lines are recognised by a
    // third or more of NULs. The nuls != 0 test matters for an empty line, where 0 >= 0 would
    // otherwise report UTF-16.
    if (starts_with(raw_line, "\xFF\xFE") || starts_with(raw_line, "\xFE\xFF") ||
        (nuls != 0 && nuls * 3 >= raw_line.size())) {
        utf16 = true;
        return string(save_as_utf8) + " : il est en UTF-16 (Unicode), que Kivo ne lit pas";
    }
    // Moves one whole character at a time, so each test starts on a character boundary. The first
    // byte that fits no character decides, and the rest of the line is not read.
    for (std::size_t at = 0; at < raw_line.size();) {
        std::size_t length = utf8_length(raw_line.substr(at));
        if (length != 0) {
            at += length;
            continue;
        }
        // In "caf" followed by the single byte 0xE9, the first three bytes pass and the fourth
        // lacks its continuation, so the message shows é.
        string meant = single_byte_character(static_cast<unsigned char>(raw_line[at]));
        string shown = meant.empty() ? "" : " « " + meant + " »";
        return string(save_as_utf8) + " : il est en Latin-1 ou Windows-1252, où" + (shown.empty() ? " un caractère" : shown) +
               " s'écrit d'un seul octet que Kivo ne lit pas (il s'affiche �)";
    }
    return "";
}
