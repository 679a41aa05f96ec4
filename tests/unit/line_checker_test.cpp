#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/run_tables.h"
#include "test_state.h"

namespace {

std::vector<std::string> messages(const std::vector<Finding>& findings) {
    std::vector<std::string> said;
    for (const Finding& finding : findings) said.push_back(finding.message);
    return said;
}

// The checker kept for a run remembers the lines it judged clean: after the run's
// tables change, it must say of the same line what a checker made afresh says.
TEST(LineChecker, SaysWhatAFreshCheckerSaysAfterTheRunChanges) {
    struct Case {
        const char* setup;
        const char* line;
        const char* change;
    };
    const Case cases[] = {
        // A text read as a number, then one that is not.
        {"ki.variable ok = 1", "ki.if(ok)", "ki.variable ok = oui"},
        {"ki.variable ok = 1", "ki.if(ok)", "ki.variable ok = "},
        {"ki.variable n = 3", "ki.if(n > 2)", "ki.variable n = trois"},
        // A database dropped.
        {"ki.db('1234abcd', 'x')", "ki.send.db('1234abcd')", "ki.supp.db('1234abcd')"},
        // A variable the line reads appears (found only after).
        {"", "ki.console(age)", "ki.variable age = 3"},
        // Texts of one form that a finding tells apart: a divisor, a joined length.
        {"ki.variable z = 2", "ki.math(10 / z)", "ki.variable z = 0"},
        {"ki.variable z = 2", "ki.math(10 / z)", "ki.variable z = 00"},
        // The same text back again: the memory is right to answer.
        {"ki.variable n = 3", "ki.math(n * 2)", "ki.variable n = 4"},
    };
    for (const Case& c : cases) {
        auto state = fresh_state();
        if (*c.setup != '\0') run_line(*state, c.setup);
        LineChecker kept;
        EXPECT_EQ(messages(kept.check(*state, c.line, 1)), messages(check_line_now(*state, c.line, 1))) << c.line;
        run_line(*state, c.change);
        EXPECT_EQ(messages(kept.check(*state, c.line, 2)), messages(check_line_now(*state, c.line, 2)))
            << c.line << " after " << c.change;
    }
}

// What no statement can change from a test's line: the calls under way and a full
// variable table.
TEST(LineChecker, SeesTheCallDepthAndAFullTable) {
    auto state = fresh_state();
    // (A ki.fonction line naming ki.console would run that instead: the module's way.)
    std::strcpy(state->functions.append()->name, "kiv.f");
    LineChecker kept;
    EXPECT_TRUE(kept.check(*state, "kiv.f()", 1).empty());
    state->call_depth = MAX_CALL_DEPTH;
    EXPECT_EQ(messages(kept.check(*state, "kiv.f()", 1)), messages(check_line_now(*state, "kiv.f()", 1)));
    EXPECT_FALSE(kept.check(*state, "kiv.f()", 1).empty());

    auto full = fresh_state();
    for (std::size_t i = 0; i + 1 < MAX_VARIABLES; ++i) run_line(*full, "ki.variable v" + std::to_string(i) + " = 1");
    EXPECT_TRUE(kept.check(*full, "ki.variable neuve = 1", 1).empty());
    run_line(*full, "ki.variable derniere = 1");
    EXPECT_FALSE(kept.check(*full, "ki.variable neuve = 1", 1).empty());
}

}  // namespace
