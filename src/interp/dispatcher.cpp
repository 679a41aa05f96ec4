#include "interp/dispatcher.h"

#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "base/platform_state.h"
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
    LineKind kind = LineKind::unknown;
    const Command* command = nullptr;
    bool opens_then = false;  // ki.alors (true) or ki.autre, for LineKind::opens_block
    std::size_t length = 0;   // of the trimmed line
    std::size_t name_length = 0;
};

// `row` is the command the line selects, or `unmatched` when none does; nullptr when
// the caller has not looked it up yet.
Decision decide(const State& state, const char* line, const LineShape& shape, const Command* row,
                const Command* unmatched) {
    if (shape.opens_block || shape.closes_block) {
        switch (block_line(std::string_view(line, shape.length), shape)) {
        case BlockLine::opens_then: return {LineKind::opens_block, nullptr, true};
        case BlockLine::opens_else: return {LineKind::opens_block, nullptr, false};
        case BlockLine::closes: return {LineKind::closes_block};
        case BlockLine::none: break;
        }
    }
    if (state.blocks.skipping) return {LineKind::passed_over};
    if (shape.length > MAX_LINE_LENGTH) return {LineKind::too_long};
    const Command* command = row == nullptr ? find_command(state, line) : row == unmatched ? nullptr : row;
    if (command == nullptr) return {LineKind::unknown};
    return {LineKind::statement, command, false, shape.length};
}

// A line past its leading blanks, scanned once, and its length without the trailing
// ones; false for an empty line or a comment. No name of the table holds a blank (a
// test says so), so the row found before the trailing blanks are cut is the one after.
struct ScannedLine {
    char* start;
    CommandIndex::Scan scan;
    std::size_t length;
};
[[gnu::always_inline]] inline bool scan_line(const CommandIndex& index, char* line, ScannedLine& read) {
    char* start = line;
    while (is_blank(*start)) ++start;
    if (start[0] == '\0' || start[0] == '#') return false;
    read.start = start;
    read.scan = index.scan(start);
    std::size_t length = read.scan.length;
    while (length > 0 && is_blank(start[length - 1])) --length;
    read.length = length;
    return true;
}
// The trimmed line moved to the start of its buffer.
[[gnu::always_inline]] inline void keep_trimmed(char* line, const ScannedLine& read) {
    if (read.start != line) std::memmove(line, read.start, read.length);
    line[read.length] = '\0';
}

// Trims the line in place and decides what it is, in one pass over it when the table
// is indexed; false for an empty line or a comment.
[[gnu::always_inline]] inline bool read_statement_line(const State& state, char* line, Decision& decision) {
    const CommandIndex* index = state.command_index;
    if (index == nullptr) {
        LineShape shape = trim_and_scan(line);
        if (line[0] == '\0' || line[0] == '#') return false;
        decision = decide(state, line, shape, nullptr, nullptr);
        return true;
    }
    ScannedLine read;
    if (!scan_line(*index, line, read)) {
        trim_and_scan(line);
        return false;
    }
    keep_trimmed(line, read);
    bool found = read.scan.row < state.commands.size();
    const Command* end = state.commands.data() + state.commands.size();
    decision = decide(state, line, {read.length, read.scan.opens_block, read.scan.closes_block},
                      found ? &state.commands[read.scan.row] : end, end);
    decision.name_length = read.scan.name_length;
    return true;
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
        Statement statement{line, *decision.command, state, decision.length, decision.name_length};
        decision.command->handler(statement);
        return;
    }
    }
}

}  // namespace

bool decide_line(const State& state, char* line, LineKind& kind, const Command*& command) {
    Decision decision;
    if (!read_statement_line(state, line, decision)) return false;
    kind = decision.kind;
    command = decision.command;
    return true;
}

void interpret_line(State& state, char* line) {
    // A signal caught during the last statement stops the run between two statements.
    if (platform().caught_signal != 0) stop_if_interrupted();
    // Most lines: an indexed table, no hooks, a statement outside any block. Run here
    // without building a Decision; any other line takes the path below from the start.
    const CommandIndex* index = state.command_index;
    if (index != nullptr && state.hooks == nullptr && !state.blocks.skipping) {
        ScannedLine read;
        if (scan_line(*index, line, read) && read.scan.row < state.commands.size() && !read.scan.opens_block &&
            !read.scan.closes_block && read.length <= MAX_LINE_LENGTH) {
            keep_trimmed(line, read);
            const Command& command = state.commands[read.scan.row];
            Statement statement{line, command, state, read.length, read.scan.name_length};
            command.handler(statement);
            return;
        }
    }
    Decision decision;
    if (!read_statement_line(state, line, decision)) return;
    StatementHooks* hooks = state.hooks;
    if (hooks == nullptr) {
        if (decision.kind == LineKind::statement) {
            Statement statement{line, *decision.command, state, decision.length, decision.name_length};
            decision.command->handler(statement);
        } else {
            act(state, line, decision);
        }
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
