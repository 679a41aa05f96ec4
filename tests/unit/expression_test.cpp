/*
 * Pins down what numeric expressions and conditions evaluate to, what they print, and what text an
 * assignment stores. The first two suites pass tables of text, expected value and expected output
 * through run_table, which gives each table one state holding the same six variables. The last
 * suite runs whole statements and reads the stored text back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/args.h"
#include "test_state.h"
#include "values/expression.h"
#include "values/variables.h"

namespace {

const std::string not_found = "\033[31mERREUR KIVO: Variable non trouvée\033[0m\n";
const std::string by_zero = "\033[31mERREUR KIVO: Division par zéro interdite\033[0m\n";

struct Case {
    const char* text;
    int expected;
    std::string messages;
};

// The evaluator is a parameter so that both suites share the variables and the checks. Output is
// captured row by row, so an empty messages field asserts that nothing was printed.
template <typename F>
void run_table(const std::vector<Case>& cases, F evaluate) {
    auto state = fresh_state();
    set_variable(*state, "x", "5");
    // Stored as text and not computed: the row "somme" expects 2, the leading number, not 5.
    set_variable(*state, "somme", "2+3");
    set_variable(*state, "mot", "Bonjour");
    set_variable(*state, "signe", "  +7");
    set_variable(*state, "a", "4");
    set_variable(*state, "b", "6");
    for (const Case& c : cases) {
        char buffer[200];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        testing::internal::CaptureStdout();
        int value = evaluate(*state, buffer);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(value, c.expected) << "text: " << c.text;
        EXPECT_EQ(printed, c.messages) << "text: " << c.text;
    }
}

// Only the first operation counts: "2+3*4" gives 2+3 = 5. A missing operand reports an error and
// counts as 0, so "8 / y" prints two messages, the second for dividing by that 0. Overflow wraps
// at 32 bits: 4000000000 - 4294967296 = -294967296.
TEST(Evaluate, OperandsAndOneOperation) {
    run_table(
        {
            {"2+3", 5, ""},
            {"2+3*4", 5, ""},
            {"10/3", 3, ""},
            {"-7/2", -3, ""},
            {"3--2", 5, ""},
            {"-5", -5, ""},
            {"-5-3", -8, ""},
            {" 7 ", 7, ""},
            {"12abc", 12, ""},
            {"2.5", 2, ""},
            {"-x", 0, ""},
            {"-", 0, ""},
            {"true", 1, ""},
            {"false", 0, ""},
            {"x * 2", 10, ""},
            {"somme", 2, ""},
            {"mot", 0, ""},
            {"signe", 7, ""},
            {"5/0", 0, by_zero},
            {"8 / y", 0, not_found + by_zero},
            {"2 * y", 0, not_found},
            {"5-", 5, not_found},
            {"+5", 0, not_found},
            {"", 0, not_found},
            {"2000000000+2000000000", -294967296, ""},
            {"-2147483648/-1", INT_MIN, ""},
            {"2147483647*2", -2, ""},
            {"4294967301", 5, ""},  // beyond 32 bits: wraps like the arithmetic
            {"-2147483648", INT_MIN, ""},
        },
        evaluate_expression_numeric);
}

// A text without a comparison keeps its value, so "7" gives 7 and not 1. Both sides are computed
// first: "a+1 > b-1" compares 5 with 5 and is false.
TEST(Condition, ComparisonsAndPlainValues) {
    run_table(
        {
            {"3 > 2", 1, ""},
            {"2 >= 2", 1, ""},
            {"2 > 2", 0, ""},
            {"2 <= 1", 0, ""},
            {"1 < 2", 1, ""},
            {"x < 10", 1, ""},
            {"a+1 > b-1", 0, ""},
            {"a+2 >= b", 1, ""},
            {"5 > 3 > 1", 1, ""},
            {"x == 5", 0, not_found},
            {"7", 7, ""},
            {"true", 1, ""},
            {"5 >", 1, not_found},
            {"-1 < 0", 1, ""},
            {"5 <= 1 >= 3", 1, ""},  // ">=" wins wherever it stands: 5 >= 3, not 5 <= 1
        },
        handle_condition);
}

}  // namespace

namespace {

TEST(VariableStore, AssignmentKeepsTheTextAsWritten) {
    struct Assignment {
        const char* line;
        const char* name;
        const char* value;
    } cases[] = {
        {"ki.variable drapeau = 'texte'", "drapeau", "texte"},
        {"ki.variable drapeau = 2+3", "drapeau", "2+3"},  // overwriting
        {"ki.variable vrai = true", "vrai", "true"},
        {"ki.variable autre = drapeau", "autre", "drapeau"},
        {"ki.variable cite = 'a' + b", "cite", "a' + "},  // a leading quote drops the first and last byte
    };
    auto state = fresh_state();
    for (const Assignment& c : cases) {
        EXPECT_EQ(run_line(*state, c.line), "") << c.line;
        const char* value = get_variable_value(*state, c.name);
        ASSERT_NE(value, nullptr) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
    }
    // Five assignments leave four variables, because the second one to drapeau replaces its value
    // instead of adding an entry.
    EXPECT_EQ(state->variables.size(), 4u);
}

}  // namespace
