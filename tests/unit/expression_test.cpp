#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/args.h"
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

template <typename F>
void run_table(const std::vector<Case>& cases, F evaluate) {
    set_variable("x", "5", 1);
    set_variable("somme", "2+3", 1);
    set_variable("mot", "Bonjour", 0);
    set_variable("signe", "  +7", 1);
    set_variable("a", "4", 1);
    set_variable("b", "6", 1);
    for (const Case& c : cases) {
        char buffer[200];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        testing::internal::CaptureStdout();
        int value = evaluate(buffer);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(value, c.expected) << "text: " << c.text;
        EXPECT_EQ(printed, c.messages) << "text: " << c.text;
    }
}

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

int numeric_flag_of(const char* name) {
    for (int i = 0; i < var_count; ++i) {
        if (std::strcmp(variables[i].name, name) == 0) return variables[i].is_numeric;
    }
    return -1;
}

TEST(VariableStore, AssignmentRecordsTheNumericFlag) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
        int is_numeric;
    } cases[] = {
        {"ki.variable drapeau = 'texte'", "drapeau", "texte", 0},
        {"ki.variable drapeau = 2+3", "drapeau", "2+3", 1},  // overwriting changes the flag too
        {"ki.variable vrai = true", "vrai", "true", 0},
        {"ki.variable faux = false", "faux", "false", 0},
        {"ki.variable autre = drapeau", "autre", "drapeau", 1},
        {"ki.variable presque = trueish", "presque", "trueish", 1},
    };
    for (const Case& c : cases) {
        char line[100];
        std::snprintf(line, sizeof line, "%s", c.line);
        handle_variable(line);
        const char* value = get_variable_value(c.name);
        ASSERT_NE(value, nullptr) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
        EXPECT_EQ(numeric_flag_of(c.name), c.is_numeric) << c.line;
    }
}

}  // namespace
