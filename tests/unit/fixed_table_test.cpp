/*
 * Checks that a small table hands out slots in order for the caller to fill, returns null once
 * full, and searches from the front.
 */
#include <gtest/gtest.h>

#include "interp/fixed_table.h"

namespace {

struct Slot {
    int value;
};

TEST(FixedTable, FillsInOrderRefusesWhenFullAndFindsTheFirstMatch) {
    FixedTable<Slot, 3> table;
    EXPECT_TRUE(table.empty());
    for (int v : {7, 8, 7}) {
        Slot* slot = table.append();
        ASSERT_NE(slot, nullptr);
        slot->value = v;
    }
    EXPECT_TRUE(table.full());
    EXPECT_EQ(table.append(), nullptr);
    EXPECT_EQ(table.size(), 3u);
    // The value 7 sits at 0 and 2; the lower index must win.
    EXPECT_EQ(table.find([](const Slot& s) { return s.value == 7; }), 0);
    EXPECT_EQ(table.find([](const Slot& s) { return s.value == 8; }), 1);
    EXPECT_EQ(table.find([](const Slot& s) { return s.value == 9; }), -1);
}

}  // namespace
