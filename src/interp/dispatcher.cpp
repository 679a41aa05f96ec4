#include "interp/dispatcher.h"

#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "interp/command_index.h"
#include "interp/hooks.h"
#include "rules/line.h"

namespace {

bool contains(const char* line, const char* text) {
    return std::strstr(line, text) != nullptr;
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

// What the dispatcher will do with a trimmed line, decided before anything runs so that
// the hooks can see it first. The block rules see every line, however long: a
// passed-over line stays silent and a brace on a long line still opens or closes its block.
struct Decision {
    LineKind kind;
    const Command* command = nullptr;
    bool opens_then = false;  // ki.alors (true) or ki.autre, for LineKind::opens_block
};

Decision decide(const State& state, const char* line, const LineShape& shape) {
    switch (block_line(std::string_view(line, shape.length), shape)) {
    case BlockLine::opens_then: return {LineKind::opens_block, nullptr, true};
    case BlockLine::opens_else: return {LineKind::opens_block, nullptr, false};
    case BlockLine::closes: return {LineKind::closes_block};
    case BlockLine::none: break;
    }
    if (state.blocks.skipping) return {LineKind::passed_over};
    if (shape.length > MAX_LINE_LENGTH) return {LineKind::too_long};
    const Command* command = find_command(state, line);
    if (command == nullptr) return {LineKind::unknown};
    return {LineKind::statement, command};
}

void act(State& state, char* line, const Decision& decision) {
    Blocks& blocks = state.blocks;
    switch (decision.kind) {
    case LineKind::opens_block:
        blocks.skipping = decision.opens_then ? blocks.last_condition == 0 : blocks.last_condition != 0;
        return;
    case LineKind::closes_block:
        blocks.skipping = false;
        return;
    case LineKind::passed_over:
        return;
    case LineKind::too_long:
        // Running pieces of it would execute fragments the user never wrote.
        kivo_errorf("Ligne trop longue (%zu caractères au maximum)", MAX_LINE_LENGTH);
        return;
    case LineKind::unknown:
        kivo_error("Commande Kivo non reconnue");
        return;
    case LineKind::statement: {
        Statement statement{line, *decision.command, state};
        decision.command->handler(statement);
        return;
    }
    }
}

}  // namespace

bool decide_line(const State& state, char* line, LineKind& kind, const Command*& command) {
    LineShape shape = trim_and_scan(line);
    if (line[0] == '\0' || line[0] == '#') return false;
    Decision decision = decide(state, line, shape);
    kind = decision.kind;
    command = decision.command;
    return true;
}

void interpret_line(State& state, char* line) {
    // A signal caught during the last statement stops the run between two statements.
    stop_if_interrupted();
    LineShape shape = trim_and_scan(line);
    if (line[0] == '\0' || line[0] == '#') return;
    Decision decision = decide(state, line, shape);
    StatementHooks* hooks = state.hooks;
    if (hooks == nullptr) {
        act(state, line, decision);
        return;
    }
    LineEvent event{line, decision.kind, decision.command};
    hooks->before(state, event);
    act(state, line, decision);
    hooks->after(state, event);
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
