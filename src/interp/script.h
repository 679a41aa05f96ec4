#pragma once
// Running a whole script, line by line, as file mode does.
#include <cstdio>

#include "interp/state.h"

// Runs every line of the open file through the dispatcher, to its end. The file is
// read straight from its descriptor: nothing else may read it meanwhile.
// `name` is the file's name in the places its statements report.
void run_script(State& state, std::FILE* file, const char* name);
