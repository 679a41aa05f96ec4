#include "values/expression.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/numbers.h"
#include "rules/arguments.h"
#include "rules/line.h"
#include "values/variables.h"

namespace {

int operand_value(const State& state, const char* text) {
    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') return wrapping_decimal(text, false);
    const char* value = get_variable_value(state, text);
    if (value == nullptr) return 0;
    return wrapping_decimal(value, true);
}

char* find_operator(char* expr) {
    std::size_t at = operator_at(expr);
    return at == std::string_view::npos ? nullptr : expr + at;
}

// Cuts a trimmed text around its operator. Its left side then has no leading blanks
// and its right side no trailing ones, so dropping the others trims both, in place.
char* cut_at_operator(char* text, char* op, std::size_t op_length) {
    char* right = op + op_length;
    char* left_end = op;
    while (left_end > text && is_blank(left_end[-1])) --left_end;
    *left_end = '\0';
    while (is_blank(*right)) ++right;
    return right;
}

bool is_word(const char* text, const char* word) {
    return text[0] == word[0] && std::strcmp(text, word) == 0;
}

// evaluate_expression_numeric for a text trimmed already.
int evaluate_trimmed(const State& state, char* expr) {
    if (is_word(expr, "true")) return 1;
    if (is_word(expr, "false")) return 0;
    char* op = find_operator(expr);
    if (op == nullptr) return operand_value(state, expr);
    char symbol = *op;
    char* right_text = cut_at_operator(expr, op, 1);
    int left = operand_value(state, expr);
    int right = operand_value(state, right_text);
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

}  // namespace

int evaluate_expression_numeric(const State& state, char* expr) {
    trim(expr);
    return evaluate_trimmed(state, expr);
}

int numeric_argument(const State& state, char* text) {
    trim(text);
    if (is_word(text, "true")) return 1;
    return evaluate_trimmed(state, text);
}

int handle_condition(const State& state, char* condition) {
    trim(condition);
    Comparison comparison = comparison_at(condition);
    char* op = comparison.at == std::string_view::npos ? nullptr : condition + comparison.at;
    std::size_t op_length = comparison.length;
    if (op == nullptr) return evaluate_expression_numeric(state, condition);
    char kind[3] = {op[0], op_length == 2 ? op[1] : '\0', '\0'};
    char* right_text = cut_at_operator(condition, op, op_length);
    int left = evaluate_trimmed(state, condition);
    int right = evaluate_trimmed(state, right_text);
    if (std::strcmp(kind, ">=") == 0) return left >= right ? 1 : 0;
    if (std::strcmp(kind, "<=") == 0) return left <= right ? 1 : 0;
    if (kind[0] == '<') return left < right ? 1 : 0;
    return left > right ? 1 : 0;
}

void handle_math(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int value = numeric_argument(statement.state, args);
    // Formatted here rather than by printf, whose set-up costs more than the statement.
    char text[32] = "Résultat: ";
    std::size_t prefix = std::strlen(text);
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    char* out = text + prefix;
    if (value < 0) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    *out++ = '\n';
    *out = '\0';
    std::fwrite(text, 1, static_cast<std::size_t>(out - text), stdout);
}

void handle_if(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    if (args[0] == '\0') {
        kivo_error(statement.command.signature->nothing_message);
        return;
    }
    statement.state.blocks.last_condition = handle_condition(statement.state, args);
}
