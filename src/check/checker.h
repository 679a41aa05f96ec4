#pragma once
// kivo --verifier: reads scripts, and the modules and C files they name, without
// running anything, and reports the lines that will not do what they seem to say.
#include <cstddef>
#include <string>
#include <vector>

#include "interp/command.h"
#include "interp/state.h"

// Checks each file (a .ki script, or a .kim module on its own) against the state's
// table. Prints one line per finding on standard output,
// "fichier:ligne:colonne: erreur|avertissement: message (commande)", nothing for a
// clean file. Returns 2 without a file, 1 when an error was found, 0 otherwise.
int run_checker(const State& state, int count, char** paths);

// The findings of one file, in the printed form, in the order they are printed.
// Module and C file paths are relative to the working directory, as when running.
std::vector<std::string> check_file(const State& state, const char* path, bool& has_error);

// False for the rows whose handler runs without an argument text (Arguments::none, and
// the forms read without "(...)": ki.variable, calls, block words, bare ki.draw).
bool needs_parentheses(const Command& row);
