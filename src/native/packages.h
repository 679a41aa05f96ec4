#pragma once
// C packages compiled into shared libraries and called by name.
#include "interp/command.h"
#include <cstddef>

#include "interp/state.h"

void handle_package_charge(Statement& statement);
void load_kivo_package(State& state, const char* path);

// Builds `output_path` from `source_path` with gcc and reports; 1 when the library exists.
int compile_c_package(const char* source_path, const char* output_path);

// The slot of the first loaded function with this C name, or nullptr.
const PackageFunction* find_package_function(const State& state, const char* name);
void call_package_function(const State& state, const char* function_name, const char* args);

// For the listing of callable names: each package's function names through "<indent>- %s\n".
void print_package_function_names(const State& state, const char* indent);

// Closes every loaded library and deletes its file (end of interactive mode), unless
// the file at its name is no longer the one the load put there.
void cleanup_packages(State& state);

// How a child process ended: it could not start (start_error, an errno value:
// ENOENT when the program is not on PATH), it exited (exit_status, 0 to 255), or a
// signal ended it (signal). The fields that do not apply are 0, and exit_status -1.
struct ChildOutcome {
    int start_error;
    int exit_status;
    int signal;
};

// Starts argv[0] (looked up on PATH) directly, without a shell, and waits for it.
// Standard output is flushed first; the child shares the interpreter's streams,
// except standard error when `stderr_fd` is not -1. While it runs, the interpreter
// ignores SIGINT and SIGQUIT so that Ctrl-C stops only the child, and keeps SIGCHLD at
// its default (even when inherited as ignored) so that the child can be waited for.
// The child starts with SIGINT, SIGQUIT, SIGTERM and SIGCHLD at their defaults.
ChildOutcome run_child(const char* const argv[], int stderr_fd);

// run_child's exit status, or -1 when the child could not start or did not exit normally.
int run_child_process(const char* const argv[], int stderr_fd);

// The line for a compiler that is not installed (not found on PATH).
void print_missing_compiler();
