#include "values/expression.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/numbers.h"
#include "rules/arguments.h"
#include "rules/line.h"
#include "values/output.h"
#include "values/variables.h"

namespace {

// The texts below are NUL-terminated at their length: the number readers stop there.
int operand_value(const State& state, const char* text, std::size_t length) {
    if (begins_literal(text[0])) return wrapping_decimal(text, false);
    const char* value = get_variable_value(state, std::string_view(text, length));
    if (value == nullptr) return 0;
    return wrapping_decimal(value, true);
}

// Trims in place by moving the ends only: the text need not stay at its buffer's start.
std::string_view trim_ends(char* text, std::size_t length) {
    std::string_view trimmed = trimmed_view(std::string_view(text, length));
    text[trimmed.data() - text + static_cast<std::ptrdiff_t>(trimmed.size())] = '\0';
    return trimmed;
}

// Cuts a trimmed text around its operator at `at`: the left side is NUL-terminated
// without the blanks before the operator, the right side starts after the blanks
// that follow it.
struct Sides {
    std::string_view left;
    std::string_view right;
};
Sides cut_at_operator(std::string_view text, std::size_t at, std::size_t op_length) {
    char* start = const_cast<char*>(text.data());
    std::size_t left_end = at;
    while (left_end > 0 && is_blank(start[left_end - 1])) --left_end;
    start[left_end] = '\0';
    std::size_t right = at + op_length;
    while (right < text.size() && is_blank(start[right])) ++right;
    return {text.substr(0, left_end), text.substr(right)};
}

// One operand or one operation, for a text trimmed already.
bool is_word(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != word[i]) return false;
    }
    return true;
}

int evaluate_trimmed(const State& state, std::string_view expr) {
    if (is_word(expr, "true")) return 1;
    if (is_word(expr, "false")) return 0;
    std::size_t op = operator_at(expr);
    if (op == std::string_view::npos) return operand_value(state, expr.data(), expr.size());
    char symbol = expr[op];
    Sides sides = cut_at_operator(expr, op, 1);
    int left = operand_value(state, sides.left.data(), sides.left.size());
    int right = operand_value(state, sides.right.data(), sides.right.size());
    switch (symbol) {
    case '+': return wrapping_add(left, right);
    case '-': return wrapping_subtract(left, right);
    case '*': return wrapping_multiply(left, right);
    default: break;
    }
    if (right == 0) {
        kivo_error(DIVISION_BY_ZERO);
        return 0;
    }
    return wrapping_divide(left, right);
}

int condition_value(const State& state, std::string_view condition) {
    Comparison comparison = comparison_at(condition);
    if (comparison.at == std::string_view::npos) return evaluate_trimmed(state, condition);
    char first = condition[comparison.at];
    Sides sides = cut_at_operator(condition, comparison.at, comparison.length);
    int left = evaluate_trimmed(state, sides.left);
    int right = evaluate_trimmed(state, sides.right);
    if (comparison.length == 2) return (first == '>' ? left >= right : left <= right) ? 1 : 0;
    return (first == '<' ? left < right : left > right) ? 1 : 0;
}

}  // namespace

int evaluate_expression_numeric(const State& state, char* expr) {
    trim(expr);
    return evaluate_trimmed(state, expr);
}

int numeric_argument(const State& state, char* text) {
    trim(text);
    return evaluate_trimmed(state, text);
}

int handle_condition(const State& state, char* condition) {
    trim(condition);
    return condition_value(state, condition);
}

void handle_math(Statement& statement) {
    std::size_t size = 0;
    char* args = statement.arguments(size);
    if (args == nullptr) return;
    int value = evaluate_trimmed(statement.state, trim_ends(args, size));
    // Formatted here rather than by printf, whose set-up costs more than the statement.
    char text[32] = "Résultat: ";
    std::size_t prefix = std::strlen(text);
    // Two digits a step; the same text as "%d".
    char* out = std::to_chars(text + prefix, text + sizeof text - 2, value).ptr;
    *out++ = '\n';
    *out = '\0';
    write_output(text, static_cast<std::size_t>(out - text));
}

void handle_if(Statement& statement) {
    std::size_t size = 0;
    char* args = statement.arguments(size);
    if (args == nullptr) return;
    if (size == 0) {
        kivo_error(statement.command.signature->nothing_message);
        return;
    }
    statement.state.blocks.last_condition = condition_value(statement.state, trim_ends(args, size));
}
