#pragma once
// What a line means, read without running it: the rules the dispatcher, the
// handlers, the checker, the hints and completion share. Each is written once here;
// a second copy elsewhere would be a rule waiting to disagree. Nothing here prints,
// allocates for the run, or knows the state: the callers bring the line and act.
#include <cstddef>
#include <string>
#include <string_view>

// ---- Line shape and the block rule ------------------------------------------

// The UTF-8 byte-order mark some editors (Windows Notepad) write at the start of a
// file: the run and the checker pass over it on a script's or a module's first line.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
inline std::size_t byte_order_mark_length(std::string_view first_line) {
    return first_line.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK ? BYTE_ORDER_MARK.size() : 0;
}

// What one pass over a statement line learns: where its trimmed text ends and which
// block characters it holds.
struct LineShape {
    std::size_t length;
    bool opens_block;
    bool closes_block;
};

// Trims the line in place (the rule of trim()) while noting its length and braces.
LineShape trim_and_scan(char* line);

// The same reading of a line already trimmed, left as it is.
LineShape shape_of(std::string_view trimmed);

// The block rule, before any row of the table: a line with '{' and ki.alors (else
// ki.autre) opens a block, any other line with '}' closes it; nothing else on such a
// line runs. Whatever its length.
enum class BlockLine { none, opens_then, opens_else, closes };
BlockLine block_line(std::string_view trimmed, const LineShape& shape);

// The block word of an opening line, "ki.alors" or "ki.autre"; nullptr otherwise.
const char* block_word(BlockLine kind);

// ---- Expressions and conditions ---------------------------------------------

// The evaluator computes one operation: the first '+', '-', '*' or '/' after the
// first byte (a leading '-' is a sign). npos without one.
std::size_t operator_at(std::string_view expression);

// True when the trimmed expression holds a second operation that the evaluator
// ignores ("2 + 3 * 4"; a sign in front of an operand is not one).
bool several_operations(std::string_view expression);

// A condition compares with the first ">=", else the first "<=", else the first '<'
// or '>'. `at` is npos (and `length` 0) without a comparison.
struct Comparison {
    std::size_t at;
    std::size_t length;
};
Comparison comparison_at(std::string_view condition);

// ---- Console pieces ------------------------------------------------------------

// A piece of a ki.console text joined by '+': `raw` between two '+' (never empty:
// empty ones are skipped, as the join skips them), `text` trimmed; a quoted piece
// (trimmed, beginning and ending with '\'') is a text, its quotes dropped (a lone
// quote is an empty text); any other is looked up as a variable named `text`.
struct ConsolePiece {
    std::string_view raw;
    std::string_view text;
    bool quoted;
};
ConsolePiece console_piece(std::string_view raw);

// Calls `visit(piece)` for each non-empty piece between the '+' of `joined`, in order;
// stops early when it returns false.
template <typename Visit>
void for_each_console_piece(std::string_view joined, Visit&& visit) {
    while (true) {
        std::size_t plus = joined.find('+');
        std::string_view raw = joined.substr(0, plus);
        if (!raw.empty() && !visit(console_piece(raw))) return;
        if (plus == std::string_view::npos) return;
        joined.remove_prefix(plus + 1);
    }
}

// ---- Variables ---------------------------------------------------------------

// The name ki.variable sets, from the text before the line's first '=': trimmed, and
// without the command's name (`command`) when it holds it; as many bytes are dropped
// from its start wherever the name holds it (the handler's rule).
std::string_view variable_name(std::string_view before_equals, std::string_view command);

// ---- Calls -------------------------------------------------------------------

// A kiv. call: its name is the text before the first '(', trimmed (the whole line
// without one); its arguments what follows up to the last ')' after it (or to the end;
// empty, at the end of the line, without a '(').
struct CallParts {
    std::string_view name;
    std::string_view arguments;
};
CallParts call_parts(std::string_view line);

// The C name a package answers to: the call's name with its dots made '_'.
std::string c_name_of(std::string_view name);
void make_c_name(char* name);

// The prefix of every package function, and how kiv. calls name them.
constexpr std::string_view PACKAGE_FUNCTION_PREFIX = "kiv_package_";
constexpr std::string_view PACKAGE_CALL_PREFIX = "kiv.package.";

// ---- Modules and packages (a whole file is read in rules/loaders.h) ---------

// A module line is a definition when it holds "ki.fonction" and "kiv"; anything else
// in a module is ignored.
bool is_definition_line(std::string_view line);

// The name (trimmed) and code (trimmed, one enclosing pair of quotes dropped) of a
// definition: between the first '(' and the last ')', cut at the first comma. False
// without both parentheses, with the ')' first, or without a comma.
bool definition_parts(std::string_view line, std::string_view& name, std::string_view& code);

// The kiv_package_ name a piece of C source declares (a return type of void, int,
// double or char* right before it, a '(' after it, the name shorter than
// `name_size`); empty otherwise.
std::string_view package_function_in(std::string_view piece, std::size_t name_size);

// ---- Rows and colours -------------------------------------------------------

// The rows whose name ends in '.' ("kiv.", "ki.") take every line the others leave:
// never offered as a name, never what a learner meant.
bool is_catch_all_name(std::string_view name);

// The escape sequence of a colour name of the table (exact, upper case), or nullptr:
// any other name prints no sequence.
const char* color_sequence(std::string_view name);

// The colour names, in the table's order, as "RED, GREEN, ...".
std::string color_names();

// The names a colour may take, for the nearest-name policy.
std::size_t color_count();
const char* color_name(std::size_t index);
