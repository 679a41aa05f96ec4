#include "check/checker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "base/args.h"
#include "base/files.h"
#include "base/input.h"
#include "check/text.h"
#include "interp/dispatcher.h"

namespace {

using namespace check;
using std::string;
using std::string_view;

bool readable_file(const string& path) {
    struct stat info {};
    // As the interpreter: a FIFO would block the reading and a device never end it.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

// Limits are stated from the constants that set them, as the interpreter does.
string function_name_too_long() {
    return "nom de fonction trop long (" + std::to_string(FUNCTION_NAME_SIZE - 1) + " caractères au maximum)";
}

enum class Severity { error, warning };

struct Finding {
    std::size_t file;
    std::size_t line;
    std::size_t column;
    Severity severity;
    string message;
    string command;
};

// Where a statement's text lies: columns count from `origin`, the start of the line read.
struct Place {
    std::size_t file;
    std::size_t line;
    const char* origin;
    // The function whose body holds the statement, or empty for a line of the script.
    string body_of;
    // Nonzero while a body is followed through a call on that line of the script: its
    // statements then read and set variables, and say nothing else again.
    std::size_t call_line = 0;
};

struct Function {
    string name;
    // Within the line that defines it, which stays alive as long as the checker.
    string_view code;
    Place place;
    // The line of the script from which calls find it.
    std::size_t available_from;
};

struct PackageFunction {
    string c_name;
    std::size_t available_from;
};

struct PendingCall {
    string name;
    Place place;
    std::size_t column;
    std::size_t script_line;
};

struct PendingRead {
    string name;
    std::size_t file;
    std::size_t line;
    std::size_t column;
    string command;
    // For a read in a body: the function and the line of the call that ran it.
    string function;
    std::size_t call_line;
};

class Checker {
public:
    explicit Checker(const State& state) : state_(state) {
        for (const Command& row : state.commands) {
            if (std::strcmp(row.name, "ki.") != 0 && std::strcmp(row.name, "kiv.") != 0) command_names_.push_back(row.name);
        }
    }

    std::vector<string> check(const char* path, bool& has_error);

private:
    const State& state_;
    std::vector<string> command_names_;
    std::vector<string> files_;
    // Lines read, kept alive while their views are in use.
    std::vector<std::unique_ptr<string>> texts_;
    std::vector<Finding> findings_;
    std::vector<Function> functions_;
    std::vector<PackageFunction> package_functions_;
    std::size_t package_count_ = 0;
    std::size_t module_count_ = 0;
    std::map<string, std::size_t> assigned_;
    std::vector<PendingRead> reads_;
    std::vector<PendingCall> calls_;
    std::set<string> followed_;
    // Names of ki.fonction lines that another command ran instead, with that command.
    std::map<string, string> swallowed_;
    std::set<std::tuple<std::size_t, std::size_t, std::size_t>> body_reads_;
    std::size_t line_ = 0;
    bool condition_seen_ = false;
    std::size_t open_block_line_ = 0;
    std::size_t open_block_column_ = 0;
    string open_block_word_;

    // In characters, as editors count them: UTF-8 continuation bytes do not start one.
    std::size_t column(const Place& place, const char* at) const {
        std::size_t characters = 1;
        for (const char* p = place.origin; p < at; ++p) {
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
        }
        return characters;
    }
    void report(const Place& place, const char* at, Severity severity, string message, string command) {
        if (place.call_line != 0) return;
        findings_.push_back({place.file, place.line, column(place, at), severity, std::move(message), std::move(command)});
    }
    const Command* row_named(string_view name) const {
        for (const Command& row : state_.commands) {
            if (name == row.name) return &row;
        }
        return nullptr;
    }
    std::size_t add_file(const string& path) {
        files_.push_back(path);
        return files_.size() - 1;
    }

    void check_script(std::FILE* file);
    void check_module_file(std::FILE* file, std::size_t file_index, std::size_t script_line, std::size_t& functions);
    void check_line(const Place& place, string_view line);
    void check_statement(const Place& place, string_view statement);
    void check_arguments(const Place& place, const Command& row, string_view statement);
    bool check_block_line(const Place& place, string_view statement);
    void check_console(const Place& place, string_view arguments);
    void check_expression(const Place& place, string_view expression, const char* command, bool condition, bool operators);
    void check_operand(const Place& place, string_view operand, string_view whole, const char* command, bool condition,
                       bool operators);
    void check_condition(const Place& place, string_view condition, const char* command);
    void check_double_quotes(const Place& place, const Command& row, string_view arguments);
    void define_function(const Place& place, string_view statement);
    void load_module(const Place& place, string_view path_text);
    void load_package(const Place& place, string_view path_text);
    void check_call(const Place& place, string_view statement);
    void check_body(Place body, string_view code);
    void follow_call(const Function& function, std::size_t call_line);
    void read_variable(const Place& place, string_view name, const char* command);
    void assign(string_view name);
    void resolve();
    const Function* function_named(string_view name, std::size_t before) const;
    bool package_has(string_view c_name, std::size_t before) const;
};

const Function* Checker::function_named(string_view name, std::size_t before) const {
    for (const Function& function : functions_) {
        if (function.name == name && function.available_from < before) return &function;
    }
    return nullptr;
}

bool Checker::package_has(string_view c_name, std::size_t before) const {
    for (const PackageFunction& function : package_functions_) {
        if (function.c_name == c_name && function.available_from < before) return true;
    }
    return false;
}

std::vector<string> Checker::check(const char* path, bool& has_error) {
    std::size_t index = add_file(path);
    std::FILE* file = open_regular_file(path);
    string_view name = path;
    bool module = name.size() >= 4 && name.substr(name.size() - 4) == ".kim";
    bool script = name.size() >= 3 && name.substr(name.size() - 3) == ".ki";
    if (file == nullptr || !readable_file(path)) {
        if (file != nullptr) std::fclose(file);
        findings_.push_back({index, 1, 1, Severity::error, "impossible d'ouvrir le fichier", ""});
    } else if (!module && !script) {
        std::fclose(file);
        findings_.push_back({index, 1, 1, Severity::error, "le fichier doit avoir l'extension .ki (ou .kim pour un module)", ""});
    } else {
        if (module) {
            std::size_t functions = 0;
            check_module_file(file, index, 0, functions);
        } else {
            check_script(file);
        }
        std::fclose(file);
        resolve();
    }

    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        if (a.file != b.file) return a.file < b.file;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
    std::vector<string> lines;
    for (const Finding& finding : findings_) {
        if (finding.severity == Severity::error) has_error = true;
        string text = files_[finding.file] + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) +
                      (finding.severity == Severity::error ? ": erreur: " : ": avertissement: ") + finding.message;
        if (!finding.command.empty()) text += " (" + finding.command + ")";
        lines.push_back(text);
    }
    return lines;
}

void Checker::check_script(std::FILE* file) {
    string text;
    while (read_input_line(file, text)) {
        ++line_;
        // The interpreter reads the line as a C string: a NUL ends it.
        texts_.push_back(std::make_unique<string>(text.c_str()));
        const string& kept = *texts_.back();
        check_line({0, line_, kept.data(), ""}, kept);
    }
    if (open_block_line_ != 0) {
        findings_.push_back({0, open_block_line_, open_block_column_, Severity::error,
                             "bloc jamais fermé: il gouverne tout le reste du fichier; fermez-le par une ligne '}'",
                             open_block_word_});
    }
}

void Checker::check_line(const Place& place, string_view line) {
    string_view statement = trim_view(line);
    if (statement.empty() || statement.front() == '#') return;
    if (statement.size() > MAX_LINE_LENGTH) {
        report(place, statement.data() + MAX_LINE_LENGTH, Severity::error,
               "ligne de " + std::to_string(statement.size()) + " caractères (" +
                   std::to_string(MAX_LINE_LENGTH) + " au maximum): elle n'est pas exécutée",
               "");
        return;
    }
    if (check_block_line(place, statement)) return;
    check_statement(place, statement);
}

// The dispatcher's block rules come before the table: a line with '{' and
// ki.alors / ki.autre opens a block, any other line with '}' closes it, and
// nothing else on such a line runs. True when the line is one of those.
bool Checker::check_block_line(const Place& place, string_view statement) {
    bool top = place.body_of.empty();
    bool has_open = contains(statement, "{");
    const char* word = nullptr;
    if (has_open && contains(statement, "ki.alors")) word = "ki.alors";
    else if (has_open && contains(statement, "ki.autre")) word = "ki.autre";

    if (word != nullptr) {
        // "} ki.autre {" closes and opens on one line, as the dispatcher allows.
        string_view rest = statement;
        bool closes_first = !rest.empty() && rest.front() == '}';
        if (closes_first) rest = trim_view(rest.substr(1));
        bool swallowed = !starts_with(rest, word);
        if (swallowed) {
            const Command* row = find_command(state_, string(statement).c_str());
            report(place, statement.data() + statement.find('{'), Severity::error,
                   string("la ligne contient '{' et ") + word + ": elle ouvre un bloc et " +
                       (row != nullptr ? row->name : "rien") + " ne s'exécute pas",
                   word);
        } else {
            string_view after = trim_view(rest.substr(std::strlen(word)));
            if (!starts_with(after, "{")) {
                report(place, rest.data(), Severity::warning, string("texte entre ") + word + " et '{' ignoré", word);
            } else if (trim_view(after.substr(1)).size() > 0) {
                string_view tail = trim_view(after.substr(1));
                report(place, tail.data(), Severity::error,
                       "ce qui suit '{' ne s'exécute pas (et un '}' ici ne ferme rien): mettez-le sur la ligne suivante",
                       word);
            }
        }
        if (top) {
            if (swallowed) {
                // Reported above; the block it opens is still tracked.
            } else if (!condition_seen_) {
                report(place, statement.data(), Severity::error,
                       std::strcmp(word, "ki.alors") == 0
                           ? "ki.alors sans ki.if avant: ce bloc n'est jamais exécuté (voir kivo --aide ki.if)"
                           : "ki.autre sans ki.if avant: ce bloc est toujours exécuté (voir kivo --aide ki.if)",
                       word);
            } else if (open_block_line_ != 0 && !closes_first) {
                report(place, statement.data(), Severity::warning,
                       "un bloc est déjà ouvert (ligne " + std::to_string(open_block_line_) +
                           "): les blocs ne s'imbriquent pas, celui-ci le remplace",
                       word);
            }
            open_block_line_ = place.line;
            open_block_column_ = column(place, statement.data());
            open_block_word_ = word;
        }
        return true;
    }

    std::size_t close = statement.find('}');
    if (close == string_view::npos) return false;
    if (statement.front() != '}') {
        const Command* row = find_command(state_, string(statement).c_str());
        report(place, statement.data() + close, Severity::error,
               string("la ligne contient '}': elle ferme un bloc et ") + (row != nullptr ? row->name : "rien") +
                   " ne s'exécute pas",
               row != nullptr ? row->name : "");
    } else {
        string_view tail = trim_view(statement.substr(1));
        if (!tail.empty()) {
            report(place, tail.data(), Severity::error, "ce qui suit '}' ne s'exécute pas: mettez-le sur la ligne suivante",
                   "");
        } else if (top && open_block_line_ == 0) {
            report(place, statement.data(), Severity::warning, "'}' sans bloc ouvert (bloc déjà fermé?)", "");
        }
    }
    if (top) open_block_line_ = 0;
    return true;
}

void Checker::check_statement(const Place& place, string_view statement) {
    string copy(statement);
    const Command* row = find_command(state_, copy.c_str());
    if (row == nullptr) {
        string message = place.body_of.empty()
                             ? "instruction non reconnue: une commande commence par ki. (un appel par kiv.)"
                             : "« " + copy + " » n'est pas une instruction: un ';' coupe le corps de " + place.body_of +
                                   ", même dans un texte";
        if (place.body_of.empty() && contains(statement, "=")) message += "; une variable s'écrit ki.variable nom = valeur";
        report(place, statement.data(), Severity::error, message, "");
        return;
    }
    std::size_t at = statement.find(row->name);
    const char* row_at = statement.data() + at;
    if (std::strcmp(row->name, "ki.") == 0) {
        string_view written = name_at(statement.substr(at));
        string near = nearest_names(written, command_names_);
        report(place, row_at, Severity::error,
               "commande inconnue " + string(written) + (near.empty() ? "; voir kivo --aide" : "; noms proches: " + near),
               "");
        return;
    }

    string_view written = name_at(statement);
    bool is_call = starts_with(statement, "kiv.");
    bool is_command = !is_call && starts_with(statement, "ki.");
    const Command* intended = is_call ? row_named("kiv.") : is_command ? row_named(written) : nullptr;

    if (intended == nullptr && is_command) {
        string near = nearest_names(written, command_names_);
        string hint = near.empty() ? "; voir kivo --aide" : "; noms proches: " + near;
        if (row->arguments == Arguments::bare_draw) {
            report(place, statement.data(), Severity::error, string(written) + " n'est pas un dessin" + hint, row->name);
        } else if (starts_with(written, row->name)) {
            report(place, statement.data(), Severity::warning,
                   string(written) + " n'est pas une commande: c'est " + row->name + " qui s'exécute" + hint, row->name);
            check_arguments(place, *row, statement);
        } else {
            report(place, row_at, Severity::error,
                   string(written) + " n'est pas une commande: c'est " + row->name +
                       ", plus loin dans la ligne, qui s'exécute" + hint,
                   row->name);
        }
        return;
    }
    if (intended == nullptr) {
        report(place, row_at, Severity::warning,
               string("la ligne ne commence pas par une commande: c'est ") + row->name + " qui s'exécute", row->name);
        return;
    }
    if (intended != row) {
        string message = string("c'est ") + row->name + " qui s'exécute, pas " + intended->name +
                         ": son nom apparaît dans la ligne et passe avant";
        string_view arguments, defined, code;
        if (intended->arguments == Arguments::function) {
            message += "; rien n'est défini (une définition dans un module n'a pas ce piège)";
            if (place.body_of.empty() && argument_view(statement, arguments) && split_comma(arguments, defined, code))
                swallowed_.emplace(string(trim_view(defined)), row->name);
        }
        report(place, row_at, Severity::error, message, row->name);
        return;
    }
    check_arguments(place, *row, statement);
}

void Checker::check_arguments(const Place& place, const Command& row, string_view statement) {
    Arguments form = row.arguments;
    bool top = place.body_of.empty();
    // A statement that acts on the state: a line of the script, or a body followed through a call.
    bool live = top || place.call_line != 0;
    const char* name = row.name;
    if (form == Arguments::bare_draw) {
        string drawings;
        for (const Command& other : state_.commands) {
            if (starts_with(other.name, "ki.draw.")) drawings += drawings.empty() ? other.name : string(", ") + other.name;
        }
        report(place, statement.data(), Severity::error, "ki.draw seul ne dessine rien; dessins: " + drawings, name);
        return;
    }
    if (form == Arguments::block_word) {
        report(place, statement.data(), Severity::warning, string(name) + " sans '{' ne fait rien", name);
        return;
    }
    if (form == Arguments::condition && live) condition_seen_ = true;
    if (form == Arguments::call) {
        check_call(place, statement);
        return;
    }
    if (form == Arguments::variable) {
        std::size_t equals = statement.find('=');
        if (equals == string_view::npos) {
            report(place, statement.data(), Severity::error, "signe '=' manquant: ki.variable nom = valeur", name);
            return;
        }
        string_view left = trim_view(statement.substr(0, equals));
        string_view value = trim_view(statement.substr(equals + 1));
        if (contains(left, name)) left = trim_view(left.substr(std::strlen(name)));
        if (left.empty()) {
            report(place, statement.data() + equals, Severity::error, "nom de variable vide", name);
            return;
        }
        if (!value.empty() && value.front() == '"') {
            report(place, value.data(), Severity::warning,
                   "guillemets doubles: ils font partie de la valeur; un texte s'écrit 'texte'", name);
        } else if (!value.empty() && value.front() == '\'' && (value.size() == 1 || value.back() != '\'')) {
            report(place, value.data(), Severity::warning,
                   "apostrophe fermante manquante: le dernier caractère de la valeur est perdu", name);
        }
        if (live) assign(left);
        return;
    }
    string_view arguments;
    if (!argument_view(statement, arguments)) {
        if (needs_parentheses(row)) {
            report(place, statement.data(), Severity::error,
                   string("parenthèses manquantes: ") + name + "(...) (voir kivo --aide " + name + ")", name);
        }
        return;
    }
    if (form != Arguments::console && form != Arguments::function && form != Arguments::c_snippet) {
        check_double_quotes(place, row, arguments);
    }
    string_view first, rest;
    switch (form) {
    case Arguments::console:
        check_console(place, arguments);
        break;
    case Arguments::math:
        check_expression(place, arguments, name, false, true);
        break;
    case Arguments::condition:
        if (arguments.empty()) {
            report(place, arguments.data(), Severity::error, "condition vide", name);
        } else {
            check_condition(place, arguments, name);
        }
        break;
    case Arguments::while_loop:
        check_condition(place, arguments, name);
        // The loop sets x after its first turn when the condition mentions one.
        if (live && contains(arguments, "x")) assign("x");
        break;
    case Arguments::for_loop: {
        string_view start, end;
        if (!split_comma(arguments, first, rest) || !split_comma(rest, start, end)) {
            report(place, arguments.data(), Severity::error, "trois arguments: ki.for(variable, début, fin)", name);
            break;
        }
        check_expression(place, start, name, false, false);
        check_expression(place, end, name, false, false);
        if (live) assign(trim_view(first));
        break;
    }
    case Arguments::number:
        check_expression(place, arguments, name, false, false);
        break;
    case Arguments::numbers:
        for (string_view piece : split_all(arguments, ',')) {
            if (!piece.empty()) check_expression(place, piece, name, false, false);
        }
        break;
    case Arguments::input:
        if (!split_comma(arguments, first, rest)) {
            report(place, arguments.data(), Severity::error, "deux arguments: ki.input(variable, 'message')", name);
        } else if (live) {
            assign(trim_view(first));
        }
        break;
    case Arguments::function:
        if (top) define_function(place, arguments);
        break;
    case Arguments::module:
        if (place.call_line == 0) load_module(place, arguments);
        break;
    case Arguments::package:
        if (place.call_line == 0) load_package(place, arguments);
        break;
    default:
        break;
    }
}

void Checker::check_double_quotes(const Place& place, const Command& row, string_view arguments) {
    for (string_view piece : split_all(arguments, ',')) {
        string_view text = trim_view(piece);
        if (!text.empty() && text.front() == '"') {
            Arguments form = row.arguments;
            bool path = form == Arguments::module || form == Arguments::package;
            report(place, text.data(), path ? Severity::error : Severity::warning,
                   path ? "guillemets doubles: ils feraient partie du chemin; écrivez 'fichier'"
                        : "guillemets doubles: ils ne délimitent pas un texte; écrivez 'texte'",
                   row.name);
            return;
        }
    }
}

// ki.console: a quoted text, a variable, or pieces joined by '+'.
void Checker::check_console(const Place& place, string_view arguments) {
    const char* name = "ki.console";
    auto double_quoted = [&](string_view text) {
        report(place, text.data(), Severity::error,
               "guillemets doubles: « " + string(text) + " » est lu comme un nom de variable; écrivez 'texte' (voir kivo --aide ki.console)",
               name);
    };
    if (contains(arguments, "+")) {
        bool text_cut = false;
        for (string_view piece : split_all(arguments, '+')) {
            if (piece.empty()) continue;
            string_view text = trim_view(piece);
            if (quoted_raw(text)) continue;
            if (text.empty()) {
                // Looked up under the empty name, which «ki.input(, ...)» can set.
                if (assigned_.count("") != 0) continue;
                report(place, piece.data(), Severity::error, "morceau vide entre deux '+': il est cherché comme variable", name);
            } else if (text.front() == '"') {
                double_quoted(text);
            } else if (text.front() == '\'' || text.back() == '\'') {
                // Both halves of a text cut by its '+' are one mistake.
                if (text_cut) continue;
                text_cut = true;
                report(place, text.data(), Severity::error,
                       "« " + string(text) + " » n'est ni un texte entre apostrophes ni une variable: un '+' coupe "
                       "aussi les textes (voir kivo --aide ki.console)",
                       name);
            } else {
                read_variable(place, text, name);
            }
        }
        return;
    }
    if (quoted_raw(arguments)) return;
    string_view text = trim_view(arguments);
    if (text.empty()) {
        report(place, arguments.data(), Severity::error, "ki.console() sans texte: écrivez ki.console('texte')", name);
    } else if (quoted_raw(text)) {
        report(place, arguments.data(), Severity::error,
               "espace entre la parenthèse et l'apostrophe: le texte est lu comme un nom de variable", name);
    } else if (text.front() == '"') {
        double_quoted(text);
    } else if (contains(text, "'")) {
        report(place, text.data(), Severity::error,
               "apostrophe manquante: « " + string(text) + " » est lu comme un nom de variable", name);
    } else if (text.size() != arguments.size()) {
        report(place, arguments.data(), Severity::error,
               "espaces autour du nom: la variable est cherchée avec eux; écrivez ki.console(" + string(text) + ")",
               name);
    } else {
        read_variable(place, text, name);
    }
}

// The evaluator computes one operation at most: the first '+', '-', '*' or '/' after the
// first character; each side is a number (its leading digits) or a variable name.
void Checker::check_expression(const Place& place, string_view expression, const char* command, bool condition,
                               bool operators) {
    string_view text = trim_view(expression);
    if (text == "true" || text == "false") return;
    if (text.empty()) {
        report(place, expression.data(), Severity::error, "valeur vide: elle est cherchée comme variable", command);
        return;
    }
    std::size_t bracket = text.find_first_of("()");
    if (bracket != string_view::npos) {
        report(place, text.data() + bracket, Severity::error,
               "pas de parenthèses dans un calcul: une seule opération, sans priorité (voir kivo --aide " + string(command) + ")",
               command);
        return;
    }
    std::size_t op = text.find_first_of("+-*/", 1);
    if (op == string_view::npos) {
        check_operand(place, text, text, command, condition, operators);
        return;
    }
    check_operand(place, trim_view(text.substr(0, op)), text, command, condition, operators);
    check_operand(place, trim_view(text.substr(op + 1)), text, command, condition, operators);
}

void Checker::check_operand(const Place& place, string_view operand, string_view whole, const char* command,
                            bool condition, bool operators) {
    const string entry = string(" (voir kivo --aide ") + command + ")";
    const char* known = condition ? "ki.if compare avec < > <= >= et calcule avec + - * /" : "seuls + - * / calculent";
    if (operand.empty()) {
        report(place, whole.data(), Severity::error, "« " + string(whole) + " »: un côté de l'opération est vide" + entry,
               command);
        return;
    }
    char first = operand.front();
    if ((first >= '0' && first <= '9') || first == '-') {
        std::size_t end = first == '-' ? 1 : 0;
        while (end < operand.size() && operand[end] >= '0' && operand[end] <= '9') ++end;
        string_view ignored = trim_view(operand.substr(end));
        if (ignored.empty() || !operators) return;
        if (ignored.find_first_of("+-*/<>") != string_view::npos) {
            report(place, ignored.data(), Severity::error,
                   string(condition ? "une seule comparaison et une seule opération par côté" : "une seule opération par calcul") +
                       ": « " + string(ignored) + " » est ignoré dans « " + string(whole) + " »" + entry,
                   command);
        } else if (std::isalnum(static_cast<unsigned char>(ignored.front())) || static_cast<unsigned char>(ignored.front()) >= 128) {
            report(place, ignored.data(), Severity::warning, "« " + string(ignored) + " » est ignoré après le nombre" + entry,
                   command);
        } else {
            report(place, ignored.data(), Severity::error,
                   "opérateur inconnu dans « " + string(whole) + " »: " + known + entry, command);
        }
        return;
    }
    if (operators) {
        std::size_t extra = operand.find_first_of("+-*/<>");
        if (extra != string_view::npos) {
            report(place, operand.data() + extra, Severity::error,
                   string(condition ? "une seule comparaison et une seule opération par côté" : "une seule opération par calcul") +
                       ": « " + string(operand) + " » est lu comme un nom de variable" + entry,
                   command);
            return;
        }
        std::size_t odd = operand.find_first_of("=!^%&|");
        if (odd != string_view::npos) {
            report(place, operand.data() + odd, Severity::error, "opérateur inconnu dans « " + string(whole) + " »: " + known + entry,
                   command);
            return;
        }
    }
    read_variable(place, operand, command);
}

// As the condition statement does: ">=" anywhere, else "<=", else the first '<' or '>'.
void Checker::check_condition(const Place& place, string_view condition, const char* command) {
    string_view text = trim_view(condition);
    std::size_t op = text.find(">=");
    std::size_t length = 2;
    if (op == string_view::npos) op = text.find("<=");
    if (op == string_view::npos) {
        op = text.find_first_of("<>");
        length = 1;
    }
    if (op == string_view::npos) {
        check_expression(place, text, command, true, true);
        return;
    }
    check_expression(place, text.substr(0, op), command, true, true);
    check_expression(place, text.substr(op + length), command, true, true);
}

void Checker::read_variable(const Place& place, string_view name, const char* command) {
    // A body reads when it runs: at its calls, not where it is written.
    if (!place.body_of.empty() && place.call_line == 0) return;
    if (assigned_.count(string(name)) != 0) return;
    std::size_t at = column(place, name.data());
    if (place.call_line != 0 && !body_reads_.insert({place.file, place.line, at}).second) return;
    reads_.push_back({string(name), place.file, place.line, at, command, place.body_of, place.call_line});
}

void Checker::assign(string_view name) {
    assigned_.emplace(string(name), line_);
}

void Checker::define_function(const Place& place, string_view arguments) {
    const char* command = "ki.fonction";
    string_view name, code;
    if (!split_comma(arguments, name, code)) {
        report(place, arguments.data(), Severity::error, "deux arguments: ki.fonction(kiv.nom, 'code')", command);
        return;
    }
    name = trim_view(name);
    if (!starts_with(name, "kiv")) {
        report(place, name.data(), Severity::error, "le nom d'une fonction commence par kiv (kiv.nom): rien n'est défini",
               command);
        return;
    }
    if (name.size() >= FUNCTION_NAME_SIZE) {
        report(place, name.data(), Severity::error, function_name_too_long(), command);
        return;
    }
    if (!contains(name, "kiv.")) {
        report(place, name.data(), Severity::warning,
               "aucun appel ne peut atteindre " + string(name) + ": un appel est une ligne qui contient kiv.", command);
    }
    code = strip_quotes_trimmed_view(code);
    functions_.push_back({string(name), code, place, line_});
    Place body = place;
    body.body_of = name;
    check_body(body, code);
}

void Checker::check_body(Place body, string_view code) {
    std::vector<string_view> pieces = split_all(code, ';');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        string_view statement = trim_view(pieces[i]);
        if (statement.empty() || statement.front() == '#') continue;
        // "ki.console('a;b')" becomes "ki.console('a" and "b')": one mistake, said once.
        std::size_t open = statement.find('(');
        if (open != string_view::npos && statement.find(')', open) == string_view::npos && i + 1 < pieces.size()) {
            string_view next = pieces[i + 1];
            std::size_t close = next.find(')');
            if (close != string_view::npos && next.substr(0, close).find('(') == string_view::npos) {
                report(body, next.data() - 1, Severity::error,
                       "ce ';' coupe l'instruction en deux: dans un corps, ';' sépare les instructions, même dans un texte",
                       "ki.fonction");
                ++i;
                continue;
            }
        }
        if (check_block_line(body, statement)) continue;
        check_statement(body, statement);
    }
}

void Checker::load_module(const Place& place, string_view path_text) {
    const char* command = "ki.lire.module";
    string path(strip_quotes_trimmed_view(path_text));
    if (!path.empty() && path.front() == '"') return;  // reported as double quotes
    if (!readable_file(path)) {
        report(place, path_text.data(), Severity::error,
               "module introuvable: " + path + " (le chemin part du dossier où kivo est lancé)", command);
        return;
    }
    if (!place.body_of.empty()) return;
    if (module_count_ >= MAX_MODULES) {
        report(place, path_text.data(), Severity::warning,
               "plus de " + std::to_string(MAX_MODULES) + " modules: celui-ci n'est pas lu", command);
        return;
    }
    ++module_count_;
    std::FILE* file = open_regular_file(path.c_str());
    if (file == nullptr) return;
    std::size_t functions = 0;
    check_module_file(file, add_file(path), line_, functions);
    std::fclose(file);
}

// The loader's rules: a line holding "ki.fonction" and "kiv" is a definition, anything
// else is ignored; nothing in the file runs.
void Checker::check_module_file(std::FILE* file, std::size_t file_index, std::size_t script_line, std::size_t& functions) {
    const char* command = "ki.lire.module";
    string text;
    std::size_t number = 0;
    while (read_input_line(file, text)) {
        ++number;
        texts_.push_back(std::make_unique<string>(text.c_str()));
        const string& line = *texts_.back();
        if (!contains(line, "ki.fonction") || !contains(line, "kiv")) continue;
        Place place{file_index, number, line.data(), ""};
        if (line.size() > MAX_LINE_LENGTH) {
            report(place, line.data() + MAX_LINE_LENGTH, Severity::error,
                   "ligne de plus de " + std::to_string(MAX_LINE_LENGTH) + " caractères: définition ignorée", command);
            continue;
        }
        string_view arguments, name, code;
        if (!argument_view(line, arguments) || !split_comma(arguments, name, code)) continue;
        if (functions >= MAX_MODULE_FUNCTIONS) continue;
        name = trim_view(name);
        if (name.size() >= FUNCTION_NAME_SIZE) {
            report(place, name.data(), Severity::error, function_name_too_long() + ": définition ignorée",
                   command);
            continue;
        }
        string_view start = trim_view(line);
        if (!start.empty() && start.front() == '#') {
            report(place, start.data(), Severity::warning,
                   "ligne commentée, mais chargée quand même: dans un module, toute ligne avec ki.fonction et kiv est une définition",
                   command);
        }
        ++functions;
        code = strip_quotes_trimmed_view(code);
        functions_.push_back({string(name), code, place, script_line});
        Place body = place;
        body.body_of = name;
        check_body(body, code);
    }
}

void Checker::load_package(const Place& place, string_view path_text) {
    const char* command = "ki.package.charge";
    string path(strip_quotes_trimmed_view(path_text));
    if (!path.empty() && path.front() == '"') return;  // reported as double quotes
    if (!readable_file(path)) {
        report(place, path_text.data(), Severity::error,
               "fichier C introuvable: " + path + " (le chemin part du dossier où kivo est lancé)", command);
        return;
    }
    if (!place.body_of.empty() || package_count_ >= MAX_PACKAGES) return;
    ++package_count_;
    std::FILE* source = open_regular_file(path.c_str());
    if (source == nullptr) return;
    // The same scan as the loader's, over the same 999-byte pieces of line.
    static const char* const markers[] = {"void kiv_package_", "int kiv_package_", "double kiv_package_",
                                          "char* kiv_package_"};
    std::size_t found = 0;
    char line[MAX_LINE_LENGTH + 1];
    while (found < MAX_PACKAGE_FUNCTIONS && std::fgets(line, sizeof line, source) != nullptr) {
        bool candidate = std::any_of(std::begin(markers), std::end(markers),
                                     [&](const char* marker) { return std::strstr(line, marker) != nullptr; });
        if (!candidate) continue;
        const char* name = std::strstr(line, "kiv_package_");
        const char* open = std::strchr(name, '(');
        if (open == nullptr || static_cast<std::size_t>(open - name) >= PACKAGE_NAME_SIZE) continue;
        package_functions_.push_back({string(name, static_cast<std::size_t>(open - name)), line_});
        ++found;
    }
    std::fclose(source);
    if (found == 0) {
        report(place, path_text.data(), Severity::warning,
               "aucune fonction kiv_package_... dans " + path + " (voir kivo --aide ki.package.charge)", command);
    }
}

// The call routing: the name is the text before the first '(', trimmed; a package
// answers to it with its dots made '_', a script function to it as written.
void Checker::check_call(const Place& place, string_view statement) {
    string_view name = trim_view(statement.substr(0, statement.find('(')));
    if (name.size() >= FUNCTION_NAME_SIZE) {
        report(place, name.data(), Severity::error, function_name_too_long(), "ki.fonction");
        return;
    }
    if (place.call_line != 0) {
        // Followed through a call: the functions there by then run too.
        const Function* function = function_named(name, place.call_line);
        if (function != nullptr) follow_call(*function, place.call_line);
        return;
    }
    PendingCall call{string(name), place, column(place, name.data()), line_};
    if (!place.body_of.empty()) {
        // A body runs when it is called: any function the file defines may be there by then.
        call.script_line = static_cast<std::size_t>(-1);
        calls_.push_back(call);
        return;
    }
    string c_name = call.name;
    std::replace(c_name.begin(), c_name.end(), '.', '_');
    if (package_has(c_name, line_)) return;
    const Function* function = function_named(name, line_);
    if (function == nullptr) {
        calls_.push_back(call);
        return;
    }
    followed_.clear();
    follow_call(*function, line_);
}

// Runs a body's statements for what they leave to the lines after the call: the
// variables they read and set, the condition of their ki.if. Each function once per call.
void Checker::follow_call(const Function& function, std::size_t call_line) {
    if (!followed_.insert(function.name).second) return;
    Place body = function.place;
    body.body_of = function.name;
    body.call_line = call_line;
    check_body(body, function.code);
}

void Checker::resolve() {
    std::vector<string> variable_names;
    for (const auto& [name, line] : assigned_) variable_names.push_back(name);
    for (const PendingRead& read : reads_) {
        auto later = assigned_.find(read.name);
        string by = read.call_line == 0 ? "" : " par " + read.function + " (appelée ligne " + std::to_string(read.call_line) + ")";
        string message;
        if (later != assigned_.end()) {
            message = "variable " + read.name + " lue" + by + " avant d'être définie (ligne " + std::to_string(later->second) + ")";
        } else {
            message = "variable inconnue " + read.name + by + ": aucune ligne ne la définit";
            string near = nearest_names(read.name, variable_names);
            if (!near.empty()) message += "; noms proches: " + near;
        }
        findings_.push_back({read.file, read.line, read.column, Severity::error, message, read.command});
    }

    std::vector<string> callable;
    for (const Function& function : functions_) callable.push_back(function.name);
    for (const PackageFunction& function : package_functions_) {
        callable.push_back("kiv.package." + function.c_name.substr(std::strlen("kiv_package_")));
    }
    for (const PendingCall& call : calls_) {
        string c_name = call.name;
        std::replace(c_name.begin(), c_name.end(), '.', '_');
        bool anywhere = function_named(call.name, static_cast<std::size_t>(-1)) != nullptr ||
                        package_has(c_name, static_cast<std::size_t>(-1));
        if (anywhere && call.script_line == static_cast<std::size_t>(-1)) continue;
        string message;
        const Function* later = function_named(call.name, static_cast<std::size_t>(-1));
        if (later != nullptr) {
            message = call.name + " n'est définie qu'à la ligne " + std::to_string(later->available_from) +
                      ": à cet appel elle n'existe pas encore";
        } else if (anywhere) {
            message = call.name + " n'est chargée que plus loin dans le fichier: à cet appel elle n'existe pas encore";
        } else if (swallowed_.count(call.name) != 0) {
            message = call.name + " n'est pas définie: sa ligne ki.fonction exécute " + swallowed_[call.name] +
                      " à la place (définissez-la dans un module)";
        } else {
            message = "fonction inconnue " + call.name + ": aucune ligne ne la définit ni ne la charge";
            string near = nearest_names(call.name, callable);
            if (!near.empty()) message += "; noms proches: " + near;
        }
        findings_.push_back({call.place.file, call.place.line, call.column, Severity::error, message, "ki.fonction"});
    }
}

}  // namespace

bool needs_parentheses(const Command& row) {
    switch (row.arguments) {
    case Arguments::none:
    case Arguments::variable:
    case Arguments::call:
    case Arguments::block_word:
    case Arguments::bare_draw:
        return false;
    default:
        return true;
    }
}

std::vector<string> check_file(const State& state, const char* path, bool& has_error) {
    Checker checker(state);
    return checker.check(path, has_error);
}

int run_checker(const State& state, int count, char** paths) {
    if (count <= 0) {
        kivo_error("Aucun fichier à vérifier: kivo --verifier fichier.ki...");
        return 2;
    }
    bool has_error = false;
    for (int i = 0; i < count; ++i) {
        for (const string& line : check_file(state, paths[i], has_error)) std::printf("%s\n", line.c_str());
    }
    return has_error ? 1 : 0;
}
