#include "interp/dispatcher.h"

#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "interp/command_index.h"

namespace {

bool contains(const char* line, const char* text) {
    return std::strstr(line, text) != nullptr;
}

// What one pass over a statement line learns: where its trimmed text ends and
// which block characters it holds.
struct LineShape {
    std::size_t length;
    bool opens_block;
    bool closes_block;
};

// What each byte means to the scan; bytes of 128 and above belong to UTF-8
// sequences and are never blanks (the rule of trim()).
enum : unsigned char { ORDINARY = 0, BLANK = 1, OPENS = 2, CLOSES = 4, END = 8 };

constexpr struct ByteKinds {
    unsigned char kind[256] = {};
    constexpr ByteKinds() {
        for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) kind[static_cast<unsigned char>(c)] = BLANK;
        kind[static_cast<unsigned char>('{')] = OPENS;
        kind[static_cast<unsigned char>('}')] = CLOSES;
        kind[0] = END;
    }
} byte_kinds;

// Trims the line in place (the rule of trim()) while noting its length and braces.
LineShape trim_and_scan(char* line) {
    const unsigned char* kind = byte_kinds.kind;
    const char* start = line;
    while (kind[static_cast<unsigned char>(*start)] == BLANK) ++start;
    const char* p = start;
    unsigned seen = 0;
    for (;; ++p) {
        unsigned k = kind[static_cast<unsigned char>(*p)];
        if (k == ORDINARY) continue;
        if (k == END) break;
        seen |= k;
    }
    while (p > start && kind[static_cast<unsigned char>(p[-1])] == BLANK) --p;
    std::size_t length = static_cast<std::size_t>(p - start);
    if (start != line) std::memmove(line, start, length);
    line[length] = '\0';
    return {length, (seen & OPENS) != 0, (seen & CLOSES) != 0};
}

}  // namespace

const Command* find_command(const State& state, const char* line) {
    if (state.command_index == nullptr) {
        for (const Command& command : state.commands) {
            if (contains(line, command.name)) return &command;
        }
        return nullptr;
    }
    std::size_t row = state.command_index->first_match(line);
    return row < state.commands.size() ? &state.commands[row] : nullptr;
}

void interpret_line(State& state, char* line) {
    // A signal caught during the last statement stops the run between two statements.
    stop_if_interrupted();
    LineShape shape = trim_and_scan(line);
    if (line[0] == '\0' || line[0] == '#') return;

    // The block rules see every line, however long: a passed-over line stays silent
    // and a brace on a long line still opens or closes its block.
    Blocks& blocks = state.blocks;
    if (shape.opens_block) {
        if (contains(line, "ki.alors")) {
            blocks.skipping = blocks.last_condition == 0;
            return;
        }
        if (contains(line, "ki.autre")) {
            blocks.skipping = blocks.last_condition != 0;
            return;
        }
    }
    if (shape.closes_block) {
        blocks.skipping = false;
        return;
    }
    if (blocks.skipping) return;
    if (shape.length > MAX_LINE_LENGTH) {
        // Running pieces of it would execute fragments the user never wrote.
        kivo_errorf("Ligne trop longue (%zu caractères au maximum)", MAX_LINE_LENGTH);
        return;
    }

    const Command* command = find_command(state, line);
    if (command == nullptr) {
        kivo_error("Commande Kivo non reconnue");
        return;
    }
    Statement statement{line, *command, state};
    command->handler(statement);
}
