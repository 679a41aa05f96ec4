#pragma once
// Inline C snippets compiled and run on the spot.
#include "interp/command.h"
#include "interp/state.h"

// The snippet of the statement (cut in place at its last ')', one enclosing pair
// of quotes removed), held in the state's buffer, overwritten by each call. Without both
// parentheses, reports the command's error and returns nullptr.
const char* extract_c_code(Statement& statement);

void handle_execute_c(Statement& statement);
