#pragma once
// Module files of function definitions, read without running them.
#include "interp/command.h"
#include "interp/state.h"

void handle_lire_module(Statement& statement);

// Reads one module file and registers its definitions in the function table while
// it has room. Prints its own report.
void load_kivo_module(State& state, const char* path);
