/*
 * Checks that a name one letter short finds its command, while an empty name and one unlike every
 * entry give an empty list rather than far-off guesses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hints.h"
#include "test_state.h"

namespace {

TEST(Hints, NearestNamesComeFromTheTable) {
    auto state = fresh_state();
    EXPECT_EQ(nearest_commands(*state, "ki.consol"), std::vector<std::string>{"ki.console"});
    EXPECT_TRUE(nearest_commands(*state, "").empty());
    EXPECT_TRUE(nearest_commands(*state, "zzzzzzzzzzzz").empty());
    // The catch-all rows are never offered.
    for (const std::string& name : nearest_commands(*state, "ki")) EXPECT_NE(name.back(), '.');
}

}  // namespace
