#include "interp/dispatcher.h"

#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "interp/command_index.h"
#include "interp/hooks.h"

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

// Trims the line in place (the rule of trim()) while noting its length and braces.
LineShape trim_and_scan(char* line) {
    const char* start = line;
    while (is_blank(*start)) ++start;
    // One pass finds the end of a line without braces, which is most lines: strcspn
    // stops at the first brace or at the end (vectorised, unlike a loop over the bytes).
    std::size_t length = std::strcspn(start, "{}");
    bool open = false;
    bool close = false;
    if (start[length] != '\0') {
        const char* rest = start + length;
        open = std::strchr(rest, '{') != nullptr;
        close = std::strchr(rest, '}') != nullptr;
        length += std::strlen(rest);
    }
    while (length > 0 && is_blank(start[length - 1])) --length;
    if (start != line) std::memmove(line, start, length);
    line[length] = '\0';
    return {length, open, close};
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

namespace {

// One line of a known kind told to the hooks around the action that handles it.
template <typename Action>
void observed(State& state, const LineEvent& event, Action action) {
    StatementHooks* hooks = state.hooks;
    if (hooks == nullptr) {
        action();
        return;
    }
    hooks->before(state, event);
    action();
    hooks->after(state, event);
}

void handle_line(State& state, char* line, const LineShape& shape) {
    // The block rules see every line, however long: a passed-over line stays silent
    // and a brace on a long line still opens or closes its block.
    Blocks& blocks = state.blocks;
    if (shape.opens_block) {
        if (contains(line, "ki.alors")) {
            observed(state, {line, LineKind::opens_block, nullptr},
                     [&] { blocks.skipping = blocks.last_condition == 0; });
            return;
        }
        if (contains(line, "ki.autre")) {
            observed(state, {line, LineKind::opens_block, nullptr},
                     [&] { blocks.skipping = blocks.last_condition != 0; });
            return;
        }
    }
    if (shape.closes_block) {
        observed(state, {line, LineKind::closes_block, nullptr}, [&] { blocks.skipping = false; });
        return;
    }
    if (blocks.skipping) {
        observed(state, {line, LineKind::passed_over, nullptr}, [] {});
        return;
    }
    if (shape.length > MAX_LINE_LENGTH) {
        // Running pieces of it would execute fragments the user never wrote.
        observed(state, {line, LineKind::too_long, nullptr},
                 [] { kivo_errorf("Ligne trop longue (%zu caractères au maximum)", MAX_LINE_LENGTH); });
        return;
    }

    const Command* command = find_command(state, line);
    if (command == nullptr) {
        observed(state, {line, LineKind::unknown, nullptr}, [] { kivo_error("Commande Kivo non reconnue"); });
        return;
    }
    observed(state, {line, LineKind::statement, command}, [&] {
        Statement statement{line, *command, state};
        command->handler(statement);
    });
}

}  // namespace

void interpret_line(State& state, char* line) {
    // A signal caught during the last statement stops the run between two statements.
    stop_if_interrupted();
    LineShape shape = trim_and_scan(line);
    if (line[0] == '\0' || line[0] == '#') return;
    handle_line(state, line, shape);
}

void interpret_line_at(State& state, char* line, const Origin& origin) {
    const Origin* outer = state.origin;
    state.origin = &origin;
    try {
        interpret_line(state, line);
    } catch (...) {
        state.origin = outer;
        throw;
    }
    state.origin = outer;
}
