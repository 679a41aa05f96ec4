#include <gtest/gtest.h>

#include <climits>

#include "commands/games.h"

namespace {

// The number read from a typed line decides the player's choice and each guess.
TEST(TypedNumber, LeadingInteger) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  \t7 fois", 7},
        {"+3", 3},
        {"-12abc", -12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+ 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"123456789012345678901234567890", INT_MAX},
        {"-000000000000000000000000000001", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_number(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
