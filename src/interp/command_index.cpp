#include "interp/command_index.h"

#include <algorithm>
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
    std::vector<std::uint32_t> best_on_path(nodes_.size(), NONE);
    name_length_.assign(nodes_.size(), 0);
    for (const Command& row : table) {
        std::uint32_t node = 0;
        std::uint32_t best = nodes_[0];
        std::uint16_t best_length = 0;
        for (const char* p = row.name; *p != '\0'; ++p) {
            node = nodes_[node + class_of_[static_cast<unsigned char>(*p)]];
            if (nodes_[node] < best) {
                best = nodes_[node];
                best_length = static_cast<std::uint16_t>(p + 1 - row.name);
            }
            best_on_path[node] = best;
            name_length_[node] = best_length;
        }
    }
    for (std::size_t node = classes_ + 1; node < nodes_.size(); node += classes_ + 1) nodes_[node] = best_on_path[node];
    // An empty name occurs in every line: the root's record holds it, and the walks
    // start only at the bytes that begin the other names.
    stop_at_[0] = ENDS;
    stop_at_[static_cast<unsigned char>('{')] |= OPENS;
    stop_at_[static_cast<unsigned char>('}')] |= CLOSES;
    for (const Command& row : table) {
        if (row.name[0] != '\0') stop_at_[static_cast<unsigned char>(row.name[0])] |= STARTS_NAME;
    }
    resumes_after_.assign(nodes_.size(), 1);
    for (const Command& row : table) {
        std::uint32_t node = 0;
        bool clean = true;
        for (const char* p = row.name; *p != '\0'; ++p) {
            if (p != row.name && stop_at_[static_cast<unsigned char>(*p)] != 0) clean = false;
            node = nodes_[node + class_of_[static_cast<unsigned char>(*p)]];
            if (!clean) resumes_after_[node] = 0;
        }
    }
}

std::uint32_t CommandIndex::add_node() {
    auto offset = static_cast<std::uint32_t>(nodes_.size());
    nodes_.resize(nodes_.size() + classes_ + 1, 0);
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
    return p != start && resumes_after_[node] != 0 ? p : start + 1;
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
        p = walk(p, best, node);
        name_length = name_length_[node];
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
    return {best == NONE ? rows_ : best, static_cast<std::size_t>(p - line), opens, closes, name_length};
}
