#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/args.h"
#include "interp/command_index.h"
#include "test_state.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int SCALE = 5;  // the sanitizers' string interceptors make the plain search slow
#else
constexpr int SCALE = 1;
#endif

// The rule the index must reproduce: the first name in table order found in the line.
std::size_t plain_search(std::span<const Command> table, const char* line) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::strstr(line, table[i].name) != nullptr) return i;
    }
    return table.size();
}

// Lines made of pieces of the names (so that near-misses, overlaps and names inside
// names are common), glued with a few other bytes.
class LineMaker {
public:
    LineMaker(std::span<const Command> table, unsigned seed) : table_(table), random_(seed) {}

    const char* make() {
        line_.clear();
        int pieces = pick(1, 6);
        for (int i = 0; i < pieces; ++i) {
            if (pick(0, 3) == 0) {
                static const char glue[] = " ('+)x.k{}\xc3\xa9";
                line_ += glue[pick(0, sizeof glue - 2)];
                continue;
            }
            const char* name = table_[static_cast<std::size_t>(pick(0, static_cast<int>(table_.size()) - 1))].name;
            int length = static_cast<int>(std::strlen(name));
            int from = pick(0, 2) == 0 ? pick(0, length) : 0;
            int to = pick(0, 1) == 0 ? length : pick(from, length);
            line_.append(name + from, name + to);
        }
        return line_.c_str();
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::span<const Command> table_;
    std::mt19937 random_;
    std::string line_;
};

TEST(CommandIndex, SameRowAsThePlainSearchOnTheKivoTable) {
    auto state = fresh_state();
    std::span<const Command> table = state->commands;
    LineMaker maker(table, 20261223);
    for (int i = 0; i < 600000 / SCALE; ++i) {
        const char* line = maker.make();
        std::size_t expected = plain_search(table, line);
        const Command* found = find_command(*state, line);
        ASSERT_EQ(found == nullptr ? table.size() : static_cast<std::size_t>(found - table.data()), expected)
            << '"' << line << '"';
    }
}

// Random tables over a small alphabet: prefixes, duplicates, names inside names,
// names that do not share their first byte, and the empty name.
TEST(CommandIndex, SameRowAsThePlainSearchOnRandomTables) {
    std::mt19937 random(7);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int t = 0; t < 400 / SCALE; ++t) {
        std::vector<std::string> names(static_cast<std::size_t>(pick(1, 30)));
        bool one_first_byte = pick(0, 1) == 0;
        for (std::string& name : names) {
            int length = pick(pick(0, 20) == 0 ? 0 : 1, 6);
            for (int i = 0; i < length; ++i) name += "kiab."[pick(i == 0 && one_first_byte ? 0 : 1, 4)];
            if (one_first_byte && !name.empty()) name[0] = 'k';
        }
        std::vector<Command> table;
        for (const std::string& name : names) table.push_back({name.c_str(), nullptr});
        CommandIndex index(table);
        LineMaker maker(table, static_cast<unsigned>(t));
        for (int i = 0; i < 2000; ++i) {
            const char* line = maker.make();
            CommandIndex::Scan scan = index.scan(line);
        ASSERT_EQ(scan.row, plain_search(table, line)) << "table " << t << " line \"" << line << '"';
        ASSERT_EQ(scan.length, std::strlen(line)) << line;
        ASSERT_EQ(scan.opens_block, std::strchr(line, '{') != nullptr) << line;
        ASSERT_EQ(scan.closes_block, std::strchr(line, '}') != nullptr) << line;
        }
    }
}

// The dispatcher looks the row up before it cuts a line's trailing blanks, and a
// statement takes the '(' right after its name for the first of the line.
TEST(CommandIndex, NoNameOfTheKivoTableHoldsABlankOrAParenthesis) {
    auto state = fresh_state();
    for (const Command& row : state->commands) {
        for (const char* p = row.name; *p != '\0'; ++p) EXPECT_TRUE(!is_blank(*p) && *p != '(') << row.name;
    }
}

// The length of the name the line begins with, when that row is the one found.
TEST(CommandIndex, ScanTellsTheNameTheLineBeginsWith) {
    Command rows[] = {{"ki.b", nullptr}, {"ki.", nullptr}, {"ki.abc", nullptr}, {"ki.a", nullptr}};
    CommandIndex index(rows);
    struct Case {
        const char* line;
        std::size_t row;
        std::size_t name_length;
    } cases[] = {
        {"ki.abc(1)", 1, 3},    // "ki." comes before "ki.abc" in the table
        {"ki.b(x)", 0, 4},
        {"ki.a ki.b", 0, 0},    // the row found is not the one the line begins with
        {"ki.b ki.b", 0, 4},
        {"x ki.b", 0, 0},
        {"kx", 4, 0},
    };
    for (const Case& c : cases) {
        CommandIndex::Scan scan = index.scan(c.line);
        EXPECT_EQ(scan.row, c.row) << c.line;
        EXPECT_EQ(scan.name_length, c.name_length) << c.line;
    }
}

TEST(CommandIndex, EdgeTables) {
    std::vector<Command> none;
    EXPECT_EQ(CommandIndex(none).first_match("ki.math(1)"), 0u);
    Command rows[] = {{"ki.a", nullptr}, {"", nullptr}, {"\xc3\xa9t\xc3\xa9", nullptr}};
    CommandIndex index(rows);
    EXPECT_EQ(index.first_match(""), 1u);
    EXPECT_EQ(index.first_match("x ki.a"), 0u);
    EXPECT_EQ(index.first_match("un \xc3\xa9t\xc3\xa9"), 1u);
    Command accented[] = {{"\xc3\xa9t\xc3\xa9", nullptr}, {"t\xc3\xa9", nullptr}};
    EXPECT_EQ(CommandIndex(accented).first_match("un \xc3\xa9t\xc3\xa9"), 0u);
    EXPECT_EQ(CommandIndex(accented).first_match("t\xc3\xa9t\xc3"), 1u);
    EXPECT_EQ(CommandIndex(accented).first_match("t\xc3"), 2u);
}

}  // namespace
