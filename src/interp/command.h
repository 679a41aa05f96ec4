#pragma once
// A row of the command table, and the statement a handler receives.
#include <cstddef>

struct State;
struct Statement;

using CommandHandler = void (*)(Statement& statement);

// The first row whose name occurs anywhere in the line wins (see find_command).
struct Command {
    const char* name;
    CommandHandler handler;
    // Whatever the handler needs beyond its name (a drawing, a text...), or nullptr.
    const void* data = nullptr;
    // The name the syntax messages use when it is not the command's own.
    const char* label = nullptr;
};

// One statement line, the row that matched it and the state it runs against.
struct Statement {
    char* line;
    const Command& command;
    State& state;
};
