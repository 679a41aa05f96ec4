#pragma once
// Inline C snippets compiled and run on the spot.

// The snippet of a ki.execute.c line (cut in place at its last ')', one enclosing pair
// of quotes removed), held in a buffer overwritten by each call. Without both
// parentheses, reports the command's error and returns nullptr.
const char* extract_c_code(char* line);

void handle_execute_c(char* line);
