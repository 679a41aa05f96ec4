#include "interp/command_index.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint64_t load8(const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint64_t load4(const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The bytes a key reads of a run of `length` bytes, every one of them up to 16: its
// first and last eight (or four, or for the shortest the first, middle and last byte).
void key_of(const char* text, std::size_t length, std::uint64_t& first, std::uint64_t& last) {
    if (length >= 8) {
        first = load8(text);
        last = load8(text + length - 8);
    } else if (length >= 4) {
        first = load4(text);
        last = load4(text + length - 4);
    } else {
        first = static_cast<unsigned char>(text[0]) | static_cast<std::uint64_t>(static_cast<unsigned char>(text[length / 2])) << 8;
        last = static_cast<unsigned char>(text[length - 1]);
    }
}

std::uint32_t slot_of(std::uint64_t first, std::uint64_t last, std::size_t length, std::uint32_t bits) {
    std::uint64_t mixed = (first ^ (last << 23 | last >> 41) ^ length) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(mixed >> (64 - bits));
}

}  // namespace

CommandIndex::CommandIndex(std::span<const Command> table) : rows_(table.size()) {
    for (const Command& row : table) {
        for (const char* p = row.name; *p != '\0'; ++p) {
            std::uint16_t& slot = class_of_[static_cast<unsigned char>(*p)];
            if (slot == 0) slot = static_cast<std::uint16_t>(classes_++);
        }
    }
    for (std::uint16_t& slot : class_of_) {
        if (slot == 0) slot = static_cast<std::uint16_t>(classes_);
    }
    // At most one node per byte of the names, plus the root.
    std::size_t nodes = 1;
    for (const Command& row : table) nodes += std::strlen(row.name);
    nodes_.reserve(nodes * record());
    add_node();
    for (std::size_t position = 0; position < table.size(); ++position) {
        const char* name = table[position].name;
        std::uint32_t node = 0;
        for (const char* p = name; *p != '\0'; ++p) {
            std::size_t edge = node + class_of_[static_cast<unsigned char>(*p)];
            if (nodes_[edge] == 0) {
                std::uint32_t child = add_node();
                nodes_[edge] = child;
            }
            node = nodes_[edge];
        }
        if (nodes_[node] == NONE) nodes_[node] = static_cast<std::uint32_t>(position);
    }
    // Each node then holds the best row ending on its path, so that a walk reads it
    // once where it stops rather than testing every node it passes.
    // In place: a node's best only ever becomes its path's best, which its
    // descendants' bests take in anyway.
    for (const Command& row : table) {
        std::uint32_t node = 0;
        std::uint32_t best = nodes_[0];
        std::uint32_t best_length = 0;
        for (const char* p = row.name; *p != '\0'; ++p) {
            node = nodes_[node + class_of_[static_cast<unsigned char>(*p)]];
            if (nodes_[node] < best) {
                best = nodes_[node];
                // Scan keeps it in 16 bits; 0 (unknown) lets a handler measure a longer one.
                best_length = p + 1 - row.name <= UINT16_MAX ? static_cast<std::uint32_t>(p + 1 - row.name) : 0;
            }
            nodes_[node] = best;
            nodes_[node + classes_ + 1] = best_length << 1 | RESUMES;
        }
    }
    // An empty name occurs in every line: the root's record holds it, and the walks
    // start only at the bytes that begin the other names.
    stop_at_[0] = ENDS;
    stop_at_[static_cast<unsigned char>('{')] |= OPENS;
    stop_at_[static_cast<unsigned char>('}')] |= CLOSES;
    for (const Command& row : table) {
        if (row.name[0] != '\0') stop_at_[static_cast<unsigned char>(row.name[0])] |= STARTS_NAME;
    }
    for (std::size_t c = 0; c < 256; ++c) name_byte_[c] = class_of_[c] != classes_ ? 1 : 0;
    // At most half full, so that a probe ends soon at an empty entry.
    exact_.assign(std::size_t{1} << EXACT_BITS, Exact{});
    if (table.size() * 2 > exact_.size()) exact_.clear();
    for (const Command& row : exact_.empty() ? std::span<const Command>() : table) {
        std::size_t length = std::strlen(row.name);
        if (length == 0) continue;
        std::uint32_t node = 0;
        for (const char* p = row.name; *p != '\0'; ++p) node = nodes_[node + class_of_[static_cast<unsigned char>(*p)]];
        Exact entry{0, 0, row.name, static_cast<std::uint32_t>(length), node};
        key_of(row.name, length, entry.first, entry.last);
        std::uint32_t mask = (1u << EXACT_BITS) - 1;
        std::uint32_t slot = slot_of(entry.first, entry.last, length, EXACT_BITS);
        while (exact_[slot].length != 0 && exact_[slot].node != node) slot = (slot + 1) & mask;
        exact_[slot] = entry;
    }
    for (const Command& row : table) {
        std::uint32_t node = 0;
        bool clean = true;
        for (const char* p = row.name; *p != '\0'; ++p) {
            if (p != row.name && stop_at_[static_cast<unsigned char>(*p)] != 0) clean = false;
            node = nodes_[node + class_of_[static_cast<unsigned char>(*p)]];
            if (!clean) nodes_[node + classes_ + 1] &= ~RESUMES;
        }
    }
}

std::uint32_t CommandIndex::add_node() {
    auto offset = static_cast<std::uint32_t>(nodes_.size());
    nodes_.resize(nodes_.size() + record(), 0);
    nodes_[offset] = NONE;
    return offset;
}

std::size_t CommandIndex::first_match(const char* line) const {
    return scan(line).row;
}

const char* CommandIndex::walk(const char* start, std::uint32_t& best, std::uint32_t& node) const {
    const std::uint32_t* nodes = nodes_.data();
    // A byte outside the names, the terminator included, has no child anywhere.
    node = 0;
    const char* p = start;
    const std::uint16_t* class_of = class_of_;
    auto child = [nodes, class_of](std::uint32_t parent, const char* at) {
        return nodes[parent + class_of[static_cast<unsigned char>(*at)]];
    };
    // Two bytes a round, for the loop's own cost.
    while (true) {
        std::uint32_t next = child(node, p);
        if (next == 0) break;
        std::uint32_t after = child(next, p + 1);
        if (after == 0) {
            node = next;
            ++p;
            break;
        }
        node = after;
        p += 2;
    }
    best = std::min(best, nodes[node]);
    // Past a path that holds no byte the scan stops at, the scan goes on where the walk
    // stopped; otherwise at the next byte.
    return p != start && (nodes[node + classes_ + 1] & RESUMES) != 0 ? p : start + 1;
}

std::uint32_t CommandIndex::exact_node(const char* start, const char*& end) const {
    const char* p = start;
    // Two bytes a round: a name byte is not the terminator, so the next may be read.
    auto name_byte = [this](const char* at) { return name_byte_[static_cast<unsigned char>(*at)] != 0; };
    while (name_byte(p) && name_byte(p + 1)) p += 2;
    if (name_byte(p)) ++p;
    end = p;
    if (exact_.empty()) return 0;
    auto length = static_cast<std::size_t>(p - start);
    std::uint64_t first;
    std::uint64_t last;
    key_of(start, length, first, last);
    std::uint32_t mask = (1u << EXACT_BITS) - 1;
    for (std::uint32_t slot = slot_of(first, last, length, EXACT_BITS);; slot = (slot + 1) & mask) {
        const Exact& entry = exact_[slot];
        if (entry.length == 0) return 0;
        if (entry.length == length && entry.first == first && entry.last == last &&
            (length <= 16 || std::memcmp(entry.name + 8, start + 8, length - 16) == 0)) {
            return entry.node;
        }
    }
}

CommandIndex::Scan CommandIndex::scan(const char* line) const {
    std::uint32_t best = nodes_[0];
    bool opens = false;
    bool closes = false;
    const char* p = line;
    std::uint32_t node = 0;
    std::size_t name_length = 0;
    // Most lines begin with their command: that walk also tells its length.
    if (stop_at_[static_cast<unsigned char>(*p)] == STARTS_NAME) {
        const char* end = p;
        node = exact_node(p, end);
        if (node != 0) {
            best = std::min(best, nodes_[node]);
            p = (nodes_[node + classes_ + 1] & RESUMES) != 0 ? end : p + 1;
        } else {
            p = walk(p, best, node);
        }
        name_length = nodes_[node + classes_ + 1] >> 1;
    }
    std::uint32_t best_at_start = best;
    auto stops = [this](const char* at) { return stop_at_[static_cast<unsigned char>(*at)]; };
    while (true) {
        // Four bytes a round: most bytes are none the scan stops at, and each one read
        // is not the terminator, so the next may be read.
        while (stops(p) == 0) {
            if (stops(p + 1) != 0) {
                p += 1;
                break;
            }
            if (stops(p + 2) != 0) {
                p += 2;
                break;
            }
            if (stops(p + 3) != 0) {
                p += 3;
                break;
            }
            p += 4;
        }
        std::uint8_t stop = stops(p);
        if ((stop & ENDS) != 0) break;
        opens = opens || (stop & OPENS) != 0;
        closes = closes || (stop & CLOSES) != 0;
        // Once the table's first row is found, no walk can find an earlier one.
        if ((stop & STARTS_NAME) != 0 && best != 0) {
            p = walk(p, best, node);
        } else {
            ++p;
        }
    }
    if (best != best_at_start) name_length = 0;
    return {static_cast<std::size_t>(p - line), best == NONE ? static_cast<std::uint32_t>(rows_) : best, opens, closes,
            static_cast<std::uint16_t>(name_length)};
}
