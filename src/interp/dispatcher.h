#pragma once
// The statement dispatcher: the block rules, then the first matching row of the table.
#include "interp/command.h"
#include "interp/hooks.h"
#include "interp/state.h"

// The row of the state's table that a (trimmed) line runs, or nullptr for none.
const Command* find_command(const State& state, const char* line);

// What the dispatcher would do with the line, without doing it: trims it in place,
// then gives its kind and, for a statement, the row that runs. False for an empty
// line or a comment, which it passes over before anything else.
bool decide_line(const State& state, char* line, LineKind& kind, const Command*& command);

// Runs one statement line (modified in place), as part of the statement state.origin names.
void interpret_line(State& state, char* line);

// Runs one statement line from `origin` (which must outlive the call), then restores
// the origin that was current.
void interpret_line_at(State& state, char* line, const Origin& origin);
