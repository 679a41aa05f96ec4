#pragma once
// The variable table of the state: named texts for the life of the interpreter.
#include <string_view>

#include "interp/command.h"
#include "interp/state.h"

// Creates or overwrites a variable. A name or value too long for its field is
// refused with a message rather than cut (a cut name could merge two variables).
void set_variable(State& state, const char* name, const char* value);
void set_variable(State& state, std::string_view name, std::string_view value);

// Value text of the first variable of that name, or nullptr after "Variable non trouvée".
const char* get_variable_value(const State& state, const char* name);
const char* get_variable_value(const State& state, std::string_view name);

void handle_variable(Statement& statement);
void handle_input(Statement& statement);
