#pragma once
// The function registry: ki.fonction definitions and their execution.
#include "interp/command.h"
#include "interp/state.h"

// Appends a function to the state's table when there is room; returns false when it is full.
// The texts must fit their fields (checked by the callers, which report their own messages);
// `defined` is where the definition is written (a longer path is cut: it is only shown).
bool append_kivo_function(State& state, const char* name, const char* code, const char* filename,
                          const Place& defined);

void handle_fonction(Statement& statement);
int find_kivo_function(const State& state, const char* name);
void execute_kivo_function(State& state, const char* function_name, const char* args);
