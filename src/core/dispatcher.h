#pragma once
// The statement dispatcher and its block flags.

extern int last_condition_result;
extern int in_alors_block;
extern int in_autre_block;
extern int skip_current_block;

// Runs one statement line (modified in place): blocks, command table, ki.if, calls, fallbacks.
void interpret_line(char* line);
