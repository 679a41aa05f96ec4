// What the trace says a condition compared agrees with what the condition decided, and
// reading it changes nothing (no "Variable non trouvée" of its own).
#include "app/decisions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "base/args.h"
#include "test_state.h"
#include "values/expression.h"

namespace {

// Recomputes the verdict from the text "left sign right" independently of the interpreter. The
// parts are split at blanks, and a sign that is none of the first three counts as ">". An empty
// text leaves 0 and 0 with no sign, hence false.
bool holds(const std::string& compared) {
    std::istringstream words(compared);
    long long left = 0, right = 0;
    std::string sign;
    words >> left >> sign >> right;
    if (sign == ">=") return left >= right;
    if (sign == "<=") return left <= right;
    if (sign == "<") return left < right;
    return left > right;
}

TEST(Decisions, WhatTheTraceComparesIsWhatTheConditionDecides) {
    auto state = fresh_state();
    // The values cover the conversions to a number: 'dix' counts as 0, and ' +7 ans' as 7, since
    // the leading blank and sign are accepted and reading stops at the letters. 2147483647 is the
    // largest int, so adding 1 wraps to -2147483648 in the rows below.
    for (const char* line : {"ki.variable age = 13", "ki.variable texte = 'dix'", "ki.variable n = -4",
                             "ki.variable grand = 2147483647", "ki.variable signe = ' +7 ans'"}) {
        run_line(*state, line);
    }
    struct Row {
        const char* condition;
        const char* compared;  // "" when only the agreement is checked
    };
    const Row rows[] = {
        {"age >= 18", "13 >= 18"},      {"age + 5 >= 18", "18 >= 18"},  {"texte < 1", "0 < 1"},
        {"n * 2 <= -8", "-8 <= -8"},    {"grand + 1 < 0", "-2147483648 < 0"}, {"signe > 6", "7 > 6"},
        {"inconnue > -1", "0 > -1"},    {"age / 2 > 5", "6 > 5"},       {"10 - age < 0", "-3 < 0"},
        {"age>=13", "13 >= 13"},        {"18 > age", "18 > 13"},        {"age < 3 + 20", ""},
    };
    // Any ki.if line finds the same row, so one lookup serves all the conditions.
    const Command* row = find_command(*state, "ki.if(1 > 0)");
    ASSERT_NE(row, nullptr);
    for (const Row& r : rows) {
        std::string line = std::string("ki.if(") + r.condition + ")";
        // The count is taken before decision_before and compared before the real handler runs,
        // because the handler may report errors of its own, as for the variable that does not
        // exist.
        unsigned long long errors = errors_reported();
        testing::internal::CaptureStdout();
        Decision decision = decision_before(*state, *row, line.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << r.condition;
        EXPECT_EQ(errors_reported(), errors) << r.condition;
        if (r.compared[0] != '\0') {
            EXPECT_EQ(decision.compared, r.compared) << r.condition;
        }
        // The handler takes a mutable char*, so it works on a copy and r.condition stays intact
        // for the messages.
        std::string copy = r.condition;
        // What the handler prints is of no interest here, but the capture must be ended before the
        // next row starts another: GoogleTest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        int outcome = handle_condition(*state, copy.data());
        testing::internal::GetCapturedStdout();
        // The comparison as shown, judged by holds(), must give the handler's verdict. For "age /
        // 2 > 5", 13 / 2 is cut to 6, and "6 > 5" is true on both sides.
        EXPECT_EQ(holds(decision.compared), outcome != 0) << r.condition << " : " << decision.compared;
    }
}

TEST(Decisions, ACalculationSaysWhatItRead) {
    auto state = fresh_state();
    run_line(*state, "ki.variable a = 3");
    run_line(*state, "ki.variable t = 'oui'");
    const Command* math = find_command(*state, "ki.math(1)");
    ASSERT_NE(math, nullptr);
    // The variable is used twice but listed once.
    EXPECT_EQ(reads_text(decision_before(*state, *math, "ki.math(a + a)")), "a = 3");
    // For a text variable both the number used in the calculation and the text itself are shown,
    // which explains a result of 0.
    EXPECT_EQ(reads_text(decision_before(*state, *math, "ki.math(a * t)")), "a = 3, t = 0 (« oui »)");
    EXPECT_EQ(reads_text(decision_before(*state, *math, "ki.math(2 + 2)")), "");
    EXPECT_EQ(decision_before(*state, *math, "ki.math(a + 1)").compared, "");
    Decision ok = decision_before(*state, *find_command(*state, "ki.if(t)"), "ki.if(t)");
    // A condition without a comparison sign is decided by its value: 'oui' counts as 0, so it is
    // false and the ki.autre block is the one that runs.
    EXPECT_EQ(condition_outcome(ok, false), "0 (« oui ») : faux → le bloc ki.alors est ignoré, ki.autre s'exécute");
}

// The trace keeps one Decision per statement under way and fills it again: nothing of
// the statement before may remain in it.
TEST(Decisions, AKeptDecisionHoldsOnlyTheLastStatement) {
    auto state = fresh_state();
    run_line(*state, "ki.variable a = 3");
    const Command* math = find_command(*state, "ki.math(1)");
    const Command* condition = find_command(*state, "ki.if(1)");
    const Command* console = find_command(*state, "ki.console(1)");
    ASSERT_TRUE(math != nullptr && condition != nullptr && console != nullptr);
    // The order makes leftovers visible: a calculation, which compares nothing, follows a
    // condition, and the last line, which reads no variable, follows lines that name a.
    const char* const lines[] = {"ki.if(a > 2)", "ki.math(a * 2)", "ki.if(a)", "ki.console(a)", "ki.math(2 + 2)"};
    Decision kept;
    for (const char* line : lines) {
        const Command& row = std::string_view(line).starts_with("ki.if") ? *condition
                             : std::string_view(line).starts_with("ki.math") ? *math
                                                                             : *console;
        // This overload refills the object kept from the previous lines, while the one below
        // returns a new Decision. Any field not reset would make the two differ.
        decision_before(*state, row, line, kept);
        Decision fresh = decision_before(*state, row, line);
        EXPECT_EQ(kept.compared, fresh.compared) << line;
        EXPECT_EQ(reads_text(kept), reads_text(fresh)) << line;
    }
}

}  // namespace
