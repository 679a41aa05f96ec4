#include "interp/command_index.h"

#include <cstring>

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
    nodes_.reserve(nodes * (classes_ + 1));
    add_node();
    bool same_first = true;
    for (std::size_t position = 0; position < table.size(); ++position) {
        const char* name = table[position].name;
        if (position == 0) common_first_ = static_cast<unsigned char>(name[0]);
        if (static_cast<unsigned char>(name[0]) != common_first_) same_first = false;
        std::uint32_t node = 0;
        for (const char* p = name; *p != '\0'; ++p) {
            std::size_t edge = node + class_of_[static_cast<unsigned char>(*p)];
            if (nodes_[edge] == 0) {
                std::uint32_t child = add_node();
                nodes_[edge] = child;
            }
            node = nodes_[edge] & ~ENDS_NAME;
            if (p[1] == '\0') nodes_[edge] |= ENDS_NAME;
        }
        if (nodes_[node] == NONE) nodes_[node] = static_cast<std::uint32_t>(position);
    }
    // An empty name occurs in every line; it needs walks from everywhere.
    if (!same_first || common_first_ == 0) common_first_ = -1;
}

std::uint32_t CommandIndex::add_node() {
    auto offset = static_cast<std::uint32_t>(nodes_.size());
    nodes_.resize(nodes_.size() + classes_ + 1, 0);
    nodes_[offset] = NONE;
    return offset;
}

std::size_t CommandIndex::first_match(const char* line) const {
    const std::uint32_t* nodes = nodes_.data();
    std::uint32_t best = nodes[0];
    const char* start = line;
    while (best != 0) {
        if (common_first_ >= 0) {
            if (*start != common_first_) start = std::strchr(start, common_first_);
            if (start == nullptr) break;
        } else if (*start == '\0') {
            break;
        }
        // A byte outside the names, the terminator included, has no child anywhere.
        std::uint32_t node = 0;
        for (const char* p = start;; ++p) {
            node = nodes[node + class_of_[static_cast<unsigned char>(*p)]];
            if (node == 0) break;
            if ((node & ENDS_NAME) == 0) continue;
            node &= ~ENDS_NAME;
            if (nodes[node] < best) {
                best = nodes[node];
                if (best == 0) return 0;
            }
        }
        ++start;
    }
    return best == NONE ? rows_ : best;
}
