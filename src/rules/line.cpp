/*
 * Reads script lines and pieces of C source as plain text, by searching for marks such as braces,
 * operators, quotes and parentheses. A line is trimmed first, then its shape decides whether it
 * belongs to the block rule, and the other functions cut expressions, conditions, calls and
 * definitions into parts. The string views returned point into the caller's text, which must
 * outlive them. Only trim_and_scan and make_c_name change the bytes they are given.
 */
#include "rules/line.h"

#include <cstring>

#include "base/args.h"

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    return trimmed_view(text);
}

struct ColorEntry {
    const char* name;
    const char* sequence;
};

// The order is visible outside: color_names lists it and color_name indexes it. Two names may
// share a sequence, as YELLOW and BROWN do.
constexpr ColorEntry color_table[] = {
    {"RED", "\033[31m"},     {"GREEN", "\033[32m"},  {"YELLOW", "\033[33m"},
    {"BLUE", "\033[34m"},    {"MAGENTA", "\033[35m"}, {"CYAN", "\033[36m"},
    {"WHITE", "\033[37m"},   {"BLACK", "\033[30m"},  {"PINK", "\033[95m"},
    {"ORANGE", "\033[93m"},  {"PURPLE", "\033[94m"}, {"BROWN", "\033[33m"},
};

}  // namespace

// "  } " becomes "}" with length 1 and closes_block set. The buffer must be writable and
// terminated.
LineShape trim_and_scan(char* line) {
    const char* start = line;
    while (is_blank(*start)) ++start;
    // One pass finds the end of a line without braces, which is most lines: strcspn
    // stops at the first brace or at the end (vectorised, unlike a loop over the bytes).
    std::size_t length = std::strcspn(start, "{}");
    bool open = false;
    bool close = false;
    // No brace stands before this point, so both searches can start here; adding the rest's length
    // then gives the full length.
    if (start[length] != '\0') {
        const char* rest = start + length;
        open = std::strchr(rest, '{') != nullptr;
        close = std::strchr(rest, '}') != nullptr;
        length += std::strlen(rest);
    }
    while (length > 0 && is_blank(start[length - 1])) --length;
    // Source and destination overlap, which memmove allows and memcpy does not. The terminator is
    // written after the move, at the new end.
    if (start != line) std::memmove(line, start, length);
    line[length] = '\0';
    return {length, open, close};
}

LineShape shape_of(std::string_view trimmed_line) {
    return {trimmed_line.size(), contains(trimmed_line, "{"), contains(trimmed_line, "}")};
}

// The opening words are tested before the closing brace, so "} ki.autre {" opens an else block
// rather than closing one. A '{' without either word opens nothing, and the line still closes if
// it also holds '}'.
BlockLine block_line(std::string_view line, const LineShape& shape) {
    if (shape.opens_block) {
        if (contains(line, "ki.alors")) return BlockLine::opens_then;
        if (contains(line, "ki.autre")) return BlockLine::opens_else;
    }
    return shape.closes_block ? BlockLine::closes : BlockLine::none;
}

const char* block_word(BlockLine kind) {
    if (kind == BlockLine::opens_then) return "ki.alors";
    if (kind == BlockLine::opens_else) return "ki.autre";
    return nullptr;
}

std::size_t operator_at(std::string_view expression) {
    // A loop, not find_first_of: expressions are a few bytes, shorter than its set-up.
    for (std::size_t i = 1; i < expression.size(); ++i) {
        char c = expression[i];
        if (c == '+' || c == '-' || c == '*' || c == '/') return i;
    }
    return std::string_view::npos;
}

// Trimming the right side puts its sign on the first byte, which operator_at skips: "2 * -3" has
// one operation, while "2 + 3 * 4" leaves "3 * 4" and has two.
bool several_operations(std::string_view expression) {
    expression = trimmed(expression);
    std::size_t op = operator_at(expression);
    return op != std::string_view::npos && operator_at(trimmed(expression.substr(op + 1))) != std::string_view::npos;
}

// Rank comes before position. In "a<b<=c" the '<' at 1 is noted, but the "<=" at 3 is returned.
Comparison comparison_at(std::string_view condition) {
    std::size_t less_equal = std::string_view::npos;
    std::size_t single = std::string_view::npos;
    for (std::size_t i = 0; i < condition.size(); ++i) {
        char c = condition[i];
        // '<' and '>' differ in one bit only: one test passes over every other byte.
        if ((c | 2) != '>') continue;
        if (single == std::string_view::npos) single = i;
        if (i + 1 >= condition.size() || condition[i + 1] != '=') continue;
        // Nothing outranks ">=", so the first one ends the scan; a "<=" is only remembered,
        // because a ">=" may still follow.
        if (c == '>') return {i, 2};
        if (less_equal == std::string_view::npos) less_equal = i;
    }
    if (less_equal != std::string_view::npos) return {less_equal, 2};
    if (single != std::string_view::npos) return {single, 1};
    return {std::string_view::npos, 0};
}

ConsolePiece console_piece(std::string_view raw) {
    std::string_view text = trimmed(raw);
    if (!text.empty() && text.front() == '\'' && text.back() == '\'') {
        // A lone quote is an empty text.
        return {raw, std::string_view(text.data() + 1, text.size() < 2 ? 0 : text.size() - 2), true};
    }
    return {raw, text, false};
}

// With the command "ki.variable", "ki.variable age " gives "age". The name is at least as long as
// the command whenever it contains it, so the cut stays within range.
std::string_view variable_name(std::string_view before_equals, std::string_view command) {
    std::string_view name = trimmed(before_equals);
    // Most lines begin with the command, found there without a search.
    if (name.starts_with(command) || contains(name, command)) name = trimmed(name.substr(command.size()));
    return name;
}

// "kiv.f(a(b), c) x" gives the name "kiv.f" and the arguments "a(b), c": searching for the last
// ')' keeps inner parentheses whole. Without a ')', rfind gives npos and substr keeps everything
// to the end.
CallParts call_parts(std::string_view line) {
    std::size_t open = line.find('(');
    if (open == std::string_view::npos) return {trimmed(line), line.substr(line.size())};
    std::string_view rest = line.substr(open + 1);
    std::size_t close = rest.rfind(')');
    return {trimmed(line.substr(0, open)), rest.substr(0, close)};
}

std::string c_name_of(std::string_view name) {
    std::string c_name(name);
    make_c_name(c_name.data());
    return c_name;
}

void make_c_name(char* name) {
    for (char* p = name; *p != '\0'; ++p) {
        if (*p == '.') *p = '_';
    }
}

bool is_definition_line(std::string_view line) {
    return contains(line, "ki.fonction") && contains(line, "kiv");
}

// "ki.fonction(kiv.f, 'ki.x(1, 2)')" gives "kiv.f" and "ki.x(1, 2)": commas after the first stay
// in the code. The two outputs are written only when the result is true.
bool definition_parts(std::string_view line, std::string_view& name, std::string_view& code) {
    std::size_t open = line.find('(');
    std::size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    std::string_view inside = line.substr(open + 1, close - open - 1);
    std::size_t comma = inside.find(',');
    if (comma == std::string_view::npos) return false;
    name = trimmed(inside.substr(0, comma));
    code = trimmed(inside.substr(comma + 1));
    if (!code.empty() && code.front() == '\'' && code.back() == '\'') {
        // A lone quote is both first and last byte; size() - 2 would wrap around for it, so it is
        // handled apart and gives empty code.
        code = code.size() == 1 ? code.substr(1) : code.substr(1, code.size() - 2);
    }
    return true;
}

// In "int kiv_package_add(int a)" the name starts at 4 and the '(' is at 19, giving the 15 bytes
// "kiv_package_add". That needs a name_size of at least 16, which leaves room for a terminator.
std::string_view package_function_in(std::string_view piece, std::size_t name_size) {
    static constexpr std::string_view markers[] = {"void kiv_package_", "int kiv_package_", "double kiv_package_",
                                                   "char* kiv_package_"};
    bool candidate = false;
    for (std::string_view marker : markers) candidate = candidate || contains(piece, marker);
    if (!candidate) return {};
    // Every marker contains the prefix, so once one is found this search cannot fail.
    std::size_t name = piece.find(PACKAGE_FUNCTION_PREFIX);
    std::size_t open = piece.find('(', name);
    if (open == std::string_view::npos || open - name >= name_size) return {};
    return piece.substr(name, open - name);
}

bool is_catch_all_name(std::string_view name) {
    return !name.empty() && name.back() == '.';
}

const char* color_sequence(std::string_view name) {
    for (const ColorEntry& entry : color_table) {
        if (name == entry.name) return entry.sequence;
    }
    return nullptr;
}

std::string color_names() {
    std::string names;
    for (const ColorEntry& entry : color_table) names += names.empty() ? entry.name : std::string(", ") + entry.name;
    return names;
}

std::size_t color_count() {
    return std::size(color_table);
}

// The index is not checked: it must be below color_count().
const char* color_name(std::size_t index) {
    return color_table[index].name;
}
