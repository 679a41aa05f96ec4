#pragma once
// kivo --exercice (a learner checks a script alone) and kivo --corriger (a teacher
// grades a class), both above the interpreter: each test runs the script in a fresh
// interpreter process (see sandbox.h), and the modes compare what it printed.
#include <cstddef>
#include <string>
#include <vector>

#include "exercise/kex.h"
#include "interp/command.h"
#include "interp/state.h"

// The position of --exercice, --corriger or --distribuer among the options (before any "--"), or 0:
// `kivo --sans-couleur --exercice ...` is the mode too.
int exercise_mode_index(int argc, char** argv);

// `argv[mode]` is the mode's word (see exercise_mode_index). Status 0 when every test
// passes, 1 otherwise, 2 for a malformed exercise file or command line.
int run_exercise_mode(int argc, char** argv, int mode);

// kivo --sans-c (what a graded script runs under): ki.execute.c and ki.package.charge
// print a refusal instead of running C. The state's table becomes `table`, a copy with
// those rows' handlers replaced, row for row, so that its index still applies.
void refuse_native_code(State& state, std::vector<Command>& table);

// What a check prints after its tests (the public ones): "2 tests réussis sur 3" and
// how many secret tests the teacher runs, then "🎉 Bravo..." when
// all pass, else the hint that `failures` (failed checks in a row, this one included)
// picks: one more each time, the last one staying. The page shows the same lines.
std::string check_ending(const Exercise& exercise, std::size_t passed, int failures);
