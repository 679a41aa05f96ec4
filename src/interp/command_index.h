#pragma once
// The names of a command table in one prefix tree, so that the first row whose name
// occurs anywhere in a line is found by a single walk of the line instead of one
// substring search per row (every name and most lines start with "ki.", which made
// each of those searches pay its full set-up).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "interp/command.h"

class CommandIndex {
public:
    // Indexes the table's names; the table itself is not kept.
    explicit CommandIndex(std::span<const Command> table);

    // Position in the table of the first row whose name occurs in `line`, or the
    // table's size when none does: the same row as testing each name in table order.
    std::size_t first_match(const char* line) const;

private:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    std::uint32_t add_node();

    std::size_t rows_ = 0;
    // Each byte that occurs in some name has a class from 1; 0 ends every walk.
    std::uint8_t class_of_[256] = {};
    std::size_t classes_ = 1;
    // Child of node n for class c at next_[n * classes_ + c]; 0 (the root) means none.
    std::vector<std::uint32_t> next_;
    // Smallest table position of a name ending at each node, or NONE.
    std::vector<std::uint32_t> row_at_;
    // When every name starts with the same byte, walks start only where it occurs.
    int common_first_ = -1;
};
