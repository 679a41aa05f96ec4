#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hints.h"
#include "test_state.h"

namespace {

TEST(Hints, EachRuleOnItsLine) {
    struct Row {
        const char* line;
        bool at_prompt;
        std::vector<std::string> starts;  // how each hint begins
    };
    const Row rows[] = {
        {"ki.consol('x')", true, {"💡 Vouliez-vous dire ki.console ?"}},
        {"console('x')", true, {"💡 Vouliez-vous dire ki.console ?"}},
        // The checker names the same one (see checker_test).
        {"ki.tuctocx", true, {"💡 Vouliez-vous dire ki.tictac ?"}},
        {"ki.math.cub(3)", false, {"💡 Vouliez-vous dire ki.math.cube ?"}},
        {"bonjour tout le monde", true, {"💡 Une instruction commence"}},
        {"ki.console(\"x\")", true, {"💡 Les textes s'écrivent entre apostrophes"}},
        {"ki.consol(\"x\")", true, {"💡 Vouliez-vous dire", "💡 Les textes"}},
        {"ki.math(1 + 2 * 3)", true, {"💡 ki.math fait une seule opération"}},
        {" exit", true, {"💡 Pour quitter"}},
        {"EXIT", true, {"💡 Pour quitter"}},
        {"exit", false, {"💡 exit ne sert qu'à l'invite"}},
        // Lines that are right get nothing.
        {"ki.console('x')", true, {}},
        {"ki.math(-1 + -2)", true, {}},
        {"ki.math.moyenne(1, 2, 3)", true, {}},
        {"ki.execute.c('printf(\"%d\", 1);')", true, {}},
        {"# ki.consol", true, {}},
        {"}", true, {}},
        {"kiv.salut()", true, {}},
    };
    auto state = fresh_state();
    for (const Row& row : rows) {
        std::vector<std::string> hints = hints_for(*state, row.line, row.at_prompt);
        ASSERT_EQ(hints.size(), row.starts.size()) << row.line;
        for (std::size_t i = 0; i < hints.size(); ++i) {
            EXPECT_EQ(hints[i].rfind(row.starts[i], 0), 0u) << row.line << " gave " << hints[i];
        }
    }
}

TEST(Hints, NoHintWhileABlockIsSkipped) {
    auto state = fresh_state();
    run_line(*state, "ki.if(1 > 2)");
    run_line(*state, "ki.alors {");
    EXPECT_TRUE(hints_for(*state, "ki.consol('x')", true).empty());
}

TEST(Hints, NearestNamesComeFromTheTable) {
    auto state = fresh_state();
    EXPECT_EQ(nearest_commands(*state, "ki.consol"), std::vector<std::string>{"ki.console"});
    EXPECT_TRUE(nearest_commands(*state, "").empty());
    EXPECT_TRUE(nearest_commands(*state, "zzzzzzzzzzzz").empty());
    // The catch-all rows are never offered.
    for (const std::string& name : nearest_commands(*state, "ki")) EXPECT_NE(name.back(), '.');
}

}  // namespace
