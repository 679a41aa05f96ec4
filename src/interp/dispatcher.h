#pragma once
// The statement dispatcher: the block rules, then the first matching row of the table.
#include "interp/command.h"
#include "interp/state.h"

// The row of the state's table that a (trimmed) line runs, or nullptr for none.
const Command* find_command(const State& state, const char* line);

// Runs one statement line (modified in place), as part of the statement state.origin names.
void interpret_line(State& state, char* line);

// Runs one statement line from `origin` (which must outlive the call), then restores
// the origin that was current.
void interpret_line_at(State& state, char* line, const Origin& origin);
