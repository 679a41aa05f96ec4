#pragma once
// A command's arguments as data: what each row accepts, the rules about its literal
// values that a line alone decides, and the run's words for each. The handler cuts
// and refuses through them (Statement), the checker judges a line against them, the
// language server shows them: one row, one set of words. Nothing here prints.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What one argument is read as.
enum class ArgumentKind : unsigned char {
    number,    // an integer, a variable or one operation
    text,      // a text, quoted or not
    read,      // the name of a variable the command reads
    written,   // the name of a variable the command sets
    word,      // a word of a fixed list (a colour...)
    code,      // statements or C code
    function,  // a kiv. name
    path,      // a file, from the working directory
    database,  // the identifier of a database, looked up (ki.db creates it)
    new_database,  // the identifier ki.db gives a new database
    joined,    // texts and variables joined by '+'
    condition, // one comparison between two numbers, or a number
};

// A word a command finds in a table of its own (an element, a scale, an action). When the
// table does not hold it, the run prints `mark` and the words of `missing`, then goes on:
// the checker warns, in those words.
struct Lookup {
    bool (*holds)(std::string_view word);
    std::string (*missing)(std::string_view word);
    const char* mark;
};

struct Parameter {
    const char* name;
    ArgumentKind kind;
    // A word accepted in its place besides its kind ("true" for a die), or nullptr.
    const char* also = nullptr;
    // The field it is kept in, terminator included (0: no limit), and the run's words
    // for a text that does not fit.
    std::size_t size = 0;
    const char* too_long = nullptr;
    // True when its quotes are dropped without trimming first (strip_quotes_raw), else
    // the piece is trimmed, then unquoted (strip_quotes_trimmed). A joined text's
    // field holds the piece as written, and only once it holds a '+'.
    bool raw = false;
    // The table it is looked up in, or nullptr.
    const Lookup* lookup = nullptr;
};

struct Signature;

// The arguments a fixed first word leads to (ki.inventaire(ajouter, ...)).
struct WordSignature {
    const char* word;
    const Signature* signature;
};

// A rule about the numbers of a line, checked once they are read.
enum class NumberRule : unsigned char {
    none,
    min_below_max,   // the first below the second
    first_not_zero,  // the first divides
    not_negative,    // none below zero
    in_range,        // each from the signature's low to its high
};

// One row's arguments. The run cuts the first count-1 commas; the last piece keeps
// any further ones.
struct Signature {
    std::span<const Parameter> parameters;
    // What "<command> nécessite <arity>" says when a comma is missing; nullptr for a
    // row that reads one piece or a list.
    const char* arity = nullptr;
    NumberRule rule = NumberRule::none;
    // The run's words when the rule is broken.
    const char* rule_message = nullptr;
    // The run's words for a list that holds no item (every piece between the commas empty).
    const char* empty_message = nullptr;
    // The run's words when nothing at all stands between the parentheses ("ki.if()").
    const char* nothing_message = nullptr;
    // For a row that reads a list: how many items it needs (empty ones do not count),
    // said as "<command> nécessite <arity>", or in `short_message` when set; items past
    // `at_most` (0: none) are not read. Each item is read as the last parameter when
    // there are more items than parameters.
    std::size_t at_least = 0;
    const char* short_message = nullptr;
    std::size_t at_most = 0;
    // The arguments that follow a first item among these words.
    std::span<const WordSignature> by_word = {};
    // The bounds of NumberRule::in_range, both allowed.
    int low = 0;
    int high = 0;
};

// The signature a first item selects, or nullptr.
const Signature* signature_for_word(const Signature& signature, std::string_view word);

// True when `values` keep the signature's rule.
bool keeps_number_rule(const Signature& signature, std::span<const double> values);

// The value the evaluator gives a trimmed number argument when the line alone
// decides it: true, false, a literal, or one operation on literals (a variable, or a
// division by zero, gives nullopt). The same reading as the run's evaluator.
std::optional<int> literal_value(std::string_view trimmed);

// The same reading where an operand that names a variable takes `variable(name)`, its
// number when the caller knows it (nullopt: unknown, and so is the value).
using VariableNumber = std::function<std::optional<int>(std::string_view name)>;
std::optional<int> expression_value(std::string_view trimmed, const VariableNumber& variable);

// The evaluator reads an operand that begins with a digit or '-' as a number, any other
// as a variable's name (an empty one, '\0' first, too).
constexpr bool begins_literal(char first) {
    return (first >= '0' && first <= '9') || first == '-';
}

// One operand as the evaluator reads it when it is a literal (it begins with a digit or
// '-': its leading number, wrapped), else nullopt (a variable).
std::optional<int> literal_operand(std::string_view operand);

// The run's words for a division by a zero.
constexpr const char* DIVISION_BY_ZERO = "Division par zéro interdite";

// The run's words for a ki.variable line without its '='.
constexpr const char* VARIABLE_WITHOUT_EQUALS = "Syntaxe incorrecte pour variable - signe '=' manquant";

// The run's words for a function whose name does not begin with "kiv".
constexpr const char* FUNCTION_WITHOUT_KIV = "Les fonctions réutilisables doivent commencer par 'kiv'";

// The run's words for ki.draw without a drawing's name, or with one no row draws.
constexpr const char* UNKNOWN_DRAWING = "Fonction de dessin non reconnue";

// The run's words for a variable named by nothing ("ki.input(, 'Nom ?')").
constexpr const char* EMPTY_VARIABLE_NAME = "Nom de variable vide";

// A database identifier: DATABASE_ID_LENGTH bytes, with at least so many ASCII
// digits and letters. ki.db refuses any other, so no database ever bears one.
constexpr std::size_t DATABASE_ID_LENGTH = 8;
constexpr int DATABASE_ID_MIN_DIGITS = 4;
constexpr int DATABASE_ID_MIN_LETTERS = 2;
bool valid_database_id(std::string_view id);
// "ID base de données invalide (8 caractères: ...)", the run's words.
std::string invalid_database_id();
constexpr const char* DATABASE_NOT_FOUND = "Base de données non trouvée";

// The run's words when calls nest past `limit` (a function that calls itself).
std::string too_many_calls_message(int limit);

// The kind's name, as the language server and kivo-rows show it.
const char* argument_kind_name(ArgumentKind kind);

// "ki.pytha(a, b)": how the row's call is written.
std::string call_form(const char* command, const Signature& signature);
