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
    // Each byte that occurs in some name has a class from 1; every other byte (NUL
    // included) has the last class, which no node has a child for.
    std::uint16_t class_of_[256] = {};
    std::size_t classes_ = 1;
    // One record of classes_ + 1 entries per node, found at its offset. Entry c > 0
    // holds the offset of the child for class c, 0 (the root) for none, with ENDS_NAME
    // added when a name ends at that child; entry 0 holds the smallest table position
    // of a name ending at the node, or NONE.
    static constexpr std::uint32_t ENDS_NAME = 1u << 31;
    std::vector<std::uint32_t> nodes_;
    // When every name starts with the same byte, walks start only where it occurs.
    int common_first_ = -1;
};
