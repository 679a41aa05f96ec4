#include "values/expression.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "values/variables.h"

namespace {

// Decimal integer at the start of the text: optional blanks and sign, then digits.
// Out-of-range numbers wrap modulo 2^32 like the arithmetic does.
int leading_integer(const char* text, bool allow_blanks_and_plus) {
    const char* p = text;
    if (allow_blanks_and_plus) {
        while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    bool negative = false;
    if (*p == '-' || (allow_blanks_and_plus && *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
        ++p;
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int operand_value(const State& state, const char* text) {
    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') return leading_integer(text, false);
    const char* value = get_variable_value(state, text);
    if (value == nullptr) return 0;
    return leading_integer(value, true);
}

}  // namespace

int evaluate_expression_numeric(const State& state, char* expr) {
    trim(expr);
    if (std::strcmp(expr, "true") == 0) return 1;
    if (std::strcmp(expr, "false") == 0) return 0;
    char* op = expr[0] == '\0' ? nullptr : std::strpbrk(expr + 1, "+-*/");
    if (op == nullptr) return operand_value(state, expr);
    char symbol = *op;
    *op = '\0';
    char* left_text = expr;
    char* right_text = op + 1;
    trim(left_text);
    trim(right_text);
    std::uint32_t left = static_cast<std::uint32_t>(operand_value(state, left_text));
    std::uint32_t right = static_cast<std::uint32_t>(operand_value(state, right_text));
    switch (symbol) {
    case '+': return static_cast<int>(left + right);
    case '-': return static_cast<int>(left - right);
    case '*': return static_cast<int>(left * right);
    default: break;
    }
    if (right == 0) {
        kivo_error("Division par zéro interdite");
        return 0;
    }
    // Quotient in 64 bits, so the smallest value divided by -1 wraps instead of trapping.
    std::int64_t quotient = static_cast<std::int64_t>(static_cast<int>(left)) / static_cast<int>(right);
    return static_cast<int>(static_cast<std::uint32_t>(quotient));
}

int numeric_argument(const State& state, char* text) {
    trim(text);
    if (std::strcmp(text, "true") == 0) return 1;
    return evaluate_expression_numeric(state, text);
}

int handle_condition(const State& state, char* condition) {
    trim(condition);
    char* op = std::strstr(condition, ">=");
    std::size_t op_length = 2;
    if (op == nullptr) op = std::strstr(condition, "<=");
    if (op == nullptr) {
        op = std::strpbrk(condition, "<>");
        op_length = 1;
    }
    if (op == nullptr) return evaluate_expression_numeric(state, condition);
    char kind[3] = {op[0], op_length == 2 ? op[1] : '\0', '\0'};
    *op = '\0';
    char* left_text = condition;
    char* right_text = op + op_length;
    trim(left_text);
    trim(right_text);
    int left = evaluate_expression_numeric(state, left_text);
    int right = evaluate_expression_numeric(state, right_text);
    if (std::strcmp(kind, ">=") == 0) return left >= right ? 1 : 0;
    if (std::strcmp(kind, "<=") == 0) return left <= right ? 1 : 0;
    if (kind[0] == '<') return left < right ? 1 : 0;
    return left > right ? 1 : 0;
}

void handle_math(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int value = numeric_argument(statement.state, args);
    std::printf("Résultat: %d\n", value);
}

void handle_if(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    if (args[0] == '\0') {
        kivo_error("Condition vide");
        return;
    }
    statement.state.blocks.last_condition = handle_condition(statement.state, args);
}
