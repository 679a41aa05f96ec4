#include "interp/dispatcher.h"

#include <cstring>

#include "base/args.h"

namespace {

bool contains(const char* line, const char* text) {
    return std::strstr(line, text) != nullptr;
}

}  // namespace

const Command* find_command(const State& state, const char* line) {
    for (const Command& command : state.commands) {
        if (contains(line, command.name)) return &command;
    }
    return nullptr;
}

void interpret_line(State& state, char* line) {
    trim(line);
    if (line[0] == '\0' || line[0] == '#') return;
    if (std::strlen(line) > MAX_LINE_LENGTH) {
        // Running pieces of it would execute fragments the user never wrote.
        kivo_errorf("Ligne trop longue (%zu caractères au maximum)", MAX_LINE_LENGTH);
        return;
    }

    Blocks& blocks = state.blocks;
    if (contains(line, "{")) {
        if (contains(line, "ki.alors")) {
            blocks.skipping = blocks.last_condition == 0;
            return;
        }
        if (contains(line, "ki.autre")) {
            blocks.skipping = blocks.last_condition != 0;
            return;
        }
    }
    if (contains(line, "}")) {
        blocks.skipping = false;
        return;
    }
    if (blocks.skipping) return;

    const Command* command = find_command(state, line);
    if (command == nullptr) {
        kivo_error("Commande Kivo non reconnue");
        return;
    }
    Statement statement{line, *command, state};
    command->handler(statement);
}
