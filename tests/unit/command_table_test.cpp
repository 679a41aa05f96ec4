#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/command_table.h"

namespace {

// The dispatcher takes the first name found anywhere in the line, so a name that
// contains an earlier one could never be reached.
TEST(CommandTable, EveryCommandIsReachable) {
    for (std::size_t i = 0; i < command_count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_EQ(std::strstr(command_table[i].name, command_table[j].name), nullptr)
                << command_table[i].name << " is shadowed by " << command_table[j].name;
        }
    }
}

TEST(CommandTable, SeventySevenDistinctNamesEachWithItsHandler) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < command_count; ++i) {
        EXPECT_EQ(std::strncmp(command_table[i].name, "ki.", 3), 0) << command_table[i].name;
        EXPECT_NE(command_table[i].handler, nullptr) << command_table[i].name;
        names.insert(command_table[i].name);
    }
    EXPECT_EQ(command_count, 77u);
    EXPECT_EQ(names.size(), command_count);
}

}  // namespace
