#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/names.h"

namespace {

// The plain table, to check the bounded one against.
std::size_t full_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Within the limit the distance is exact; beyond it, limit + 1. Both ways of computing
// (one machine word for names up to 64 bytes, a band of the table past that).
TEST(Names, BoundedDistanceIsExactWithinItsLimit) {
    std::mt19937 draw(7);
    for (int round = 0; round < 3000; ++round) {
        std::string a, b;
        std::size_t length_a = draw() % (round % 3 == 0 ? 90 : 20);
        std::size_t length_b = length_a + draw() % 6 - (length_a > 3 ? 3 : 0);
        for (std::size_t i = 0; i < length_a; ++i) a += static_cast<char>('a' + draw() % 3);
        for (std::size_t i = 0; i < length_b; ++i) b += static_cast<char>('a' + draw() % 3);
        std::size_t limit = draw() % 12;
        std::size_t full = full_distance(a, b);
        EXPECT_EQ(bounded_distance(a, b, limit), std::min(full, limit + 1)) << a << " / " << b << " limit " << limit;
    }
    EXPECT_EQ(bounded_distance("", "abc", 5), 3u);
    EXPECT_EQ(bounded_distance("ki.tuctocx", "ki.tictac", 3), 3u);
}

TEST(Names, OnePolicyForEveryList) {
    const std::vector<std::string> names = {"ki.console", "ki.color.console", "ki.tictac", "ki.math", "ki.math.cube"};
    struct Case {
        std::string word;
        std::vector<std::string> near;
    } cases[] = {
        {"ki.consol", {"ki.console"}},
        {"ki.tuctocx", {"ki.tictac"}},
        {"ki.math.cub", {"ki.math.cube"}},
        {"ki.console", {"ki.console"}},
        {"zzzzzzzzzzzz", {}},
        {"", {}},
        // Longer than any name a table holds: nothing is compared.
        {std::string(65, 'k'), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest_names(c.word, names), c.near) << c.word;
    // A list may hold a name more than once (a function defined again): it is offered once.
    EXPECT_EQ(nearest_names("kiv.z", {"kiv.a", "kiv.a", "kiv.a", "kiv.b", "kiv.a"}),
              (std::vector<std::string>{"kiv.a", "kiv.b"}));
    EXPECT_EQ(said_with_or({"a", "b", "c"}), "a, b ou c");
    EXPECT_EQ(said_with_or({"a"}), "a");
}

}  // namespace

// One rule for the bytes of a name; each caller's variant is its choice of dots, UTF-8
// letters and a first digit, and nothing depends on the locale.
TEST(Names, EachRuleTakesItsBytes) {
    struct Case {
        const char* text;
        std::size_t plain, variable, command, written;
    };
    const Case cases[] = {
        {"age + 1", 3, 3, 3, 3},
        {"ki.console('a')", 2, 2, 10, 10},
        {"kiv.f.", 3, 3, 6, 6},
        {"été = 2", 0, 5, 0, 5},
        {"x\xC3\xA9", 1, 3, 1, 3},
        {"2x", 0, 2, 2, 2},
        {"_n2", 3, 3, 3, 3},
        {"", 0, 0, 0, 0},
        {"'a'", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_length(c.text, PLAIN_NAME), c.plain) << c.text;
        EXPECT_EQ(name_length(c.text, VARIABLE_NAME), c.variable) << c.text;
        EXPECT_EQ(name_length(c.text, COMMAND_NAME), c.command) << c.text;
        EXPECT_EQ(name_length(c.text, WRITTEN_NAME), c.written) << c.text;
    }
    EXPECT_TRUE(is_name("total_2", PLAIN_NAME));
    EXPECT_FALSE(is_name("2x", PLAIN_NAME));
    EXPECT_TRUE(is_name("2x", VARIABLE_NAME));
    EXPECT_FALSE(is_name("a b", VARIABLE_NAME));
    EXPECT_FALSE(is_name("", WRITTEN_NAME));
}
