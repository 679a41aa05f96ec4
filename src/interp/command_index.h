#pragma once
// The names of a command table in one prefix tree, so that the first row whose name
// occurs anywhere in a line is found by a single walk of the line instead of one
// substring search per row (every name and most lines start with "ki.", which made
// each of those searches pay its full set-up). The same pass measures the line and
// notes its braces.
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

    // What one pass over a line learns: that row, where the line ends and whether it
    // holds a brace, so that the dispatcher reads the line once.
    // Sixteen bytes, so that it comes back in two registers.
    struct Scan {
        std::size_t length;
        std::uint32_t row;
        bool opens_block;
        bool closes_block;
        // The length of that row's name when the line begins with it, else 0.
        std::uint16_t name_length = 0;
    };
    Scan scan(const char* line) const;

private:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    std::uint32_t add_node();

    std::size_t rows_ = 0;
    // Each byte that occurs in some name has a class from 1; every other byte (NUL
    // included) has the last class, which no node has a child for.
    std::uint16_t class_of_[256] = {};
    std::size_t classes_ = 1;
    // One record of classes_ + 2 entries per node, found at its offset. Entry c from 1
    // to classes_ holds the offset of the child for class c, 0 (the root) for none;
    // entry 0 the smallest table position of a name ending at the node or on the path
    // to it, or NONE; the last entry that name's length, shifted left by one, with
    // RESUMES when no byte of the node's path after the first is one the scan stops at
    // (the scan then resumes where a walk that reached the node ended).
    static constexpr std::uint32_t RESUMES = 1;
    std::size_t record() const { return classes_ + 2; }
    std::vector<std::uint32_t> nodes_;
    // What the scan stops at: the end, a brace, or a byte that starts a name.
    static constexpr std::uint8_t STARTS_NAME = 1, OPENS = 2, CLOSES = 4, ENDS = 8;
    std::uint8_t stop_at_[256] = {};
    // The walk from `start`: lowers `best` to the position of any name found there, and
    // returns where the scan goes on.
    // `node` is set to the deepest node reached.
    const char* walk(const char* start, std::uint32_t& best, std::uint32_t& node) const;

    // The run of name bytes a line begins with is most often a whole name: looked up
    // by a hash of its ends, its node is found without the walk. Each entry holds the
    // bytes the key reads, which are all of a name up to 16 bytes long.
    struct Exact {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        const char* name = nullptr;
        std::uint32_t length = 0;
        std::uint32_t node = 0;
    };
    static constexpr std::uint32_t EXACT_BITS = 8;
    std::vector<Exact> exact_;
    std::uint8_t name_byte_[256] = {};
    // The node of the name `start` begins with when that run of name bytes is a whole
    // name, else 0 (the root, which no name ends at but the empty one). `end` is set
    // to the end of the run.
    std::uint32_t exact_node(const char* start, const char*& end) const;
};
