#include "interp/command_index.h"

#include <cstring>

CommandIndex::CommandIndex(std::span<const Command> table) : rows_(table.size()) {
    for (const Command& row : table) {
        for (const char* p = row.name; *p != '\0'; ++p) {
            std::uint8_t& slot = class_of_[static_cast<unsigned char>(*p)];
            if (slot == 0) slot = static_cast<std::uint8_t>(classes_++);
        }
    }
    // At most one node per byte of the names, plus the root.
    std::size_t nodes = 1;
    for (const Command& row : table) nodes += std::strlen(row.name);
    next_.reserve(nodes * classes_);
    row_at_.reserve(nodes);
    add_node();
    bool same_first = true;
    for (std::size_t position = 0; position < table.size(); ++position) {
        const char* name = table[position].name;
        if (position == 0) common_first_ = static_cast<unsigned char>(name[0]);
        if (static_cast<unsigned char>(name[0]) != common_first_) same_first = false;
        std::uint32_t node = 0;
        for (const char* p = name; *p != '\0'; ++p) {
            std::size_t edge = node * classes_ + class_of_[static_cast<unsigned char>(*p)];
            if (next_[edge] == 0) {
                std::uint32_t child = add_node();
                next_[edge] = child;
            }
            node = next_[edge];
        }
        if (row_at_[node] == NONE) row_at_[node] = static_cast<std::uint32_t>(position);
    }
    // An empty name occurs in every line; it needs walks from everywhere.
    if (!same_first || common_first_ == 0) common_first_ = -1;
}

std::uint32_t CommandIndex::add_node() {
    next_.resize(next_.size() + classes_, 0);
    row_at_.push_back(NONE);
    return static_cast<std::uint32_t>(row_at_.size() - 1);
}

std::size_t CommandIndex::first_match(const char* line) const {
    std::uint32_t best = row_at_[0];
    const std::uint32_t* next = next_.data();
    const std::uint32_t* row_at = row_at_.data();
    const char* start = line;
    while (best != 0) {
        if (common_first_ >= 0) {
            start = std::strchr(start, common_first_);
            if (start == nullptr) break;
        } else if (*start == '\0') {
            break;
        }
        std::uint32_t node = 0;
        for (const char* p = start; ; ++p) {
            std::uint8_t c = class_of_[static_cast<unsigned char>(*p)];
            if (c == 0) break;
            node = next[node * classes_ + c];
            if (node == 0) break;
            if (row_at[node] < best) {
                best = row_at[node];
                if (best == 0) break;
            }
        }
        ++start;
    }
    return best == NONE ? rows_ : best;
}
