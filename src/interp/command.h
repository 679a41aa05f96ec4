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
// Its helpers speak under the row's name, so a handler never writes its own.
struct Statement {
    char* line;
    const Command& command;
    State& state;

    // What the messages call the command: its label, or else its name.
    const char* label() const;

    // The text between the first '(' and the last ')', cut in place (not trimmed).
    // Without both, reports "Syntaxe incorrecte pour <label> - parenthèses manquantes"
    // and returns nullptr.
    char* arguments();

    // Reports "<name> nécessite <what>", the message of a missing argument.
    void arity_error(const char* what) const;

    // The row's data, as the type its handler stored there.
    template <typename T>
    const T& data() const {
        return *static_cast<const T*>(command.data);
    }
};
