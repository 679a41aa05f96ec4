#pragma once
// How the prompt reads a statement line. With editing (a terminal on both standard
// input and output, and a build with libedit) the line is edited, recalled from
// ~/.kivo_history and completed with Tab; otherwise the prompt is printed and a plain
// line read, exactly as the prompt loop always did. Nothing else in the interpreter
// knows which one runs: commands that read the keyboard keep reading whole lines.
#include <functional>
#include <string>

#include "app/completion.h"

enum class PromptRead {
    line,         // a line was read (without its newline)
    end,          // end of input, or Ctrl-D on an empty line
    interrupted,  // Ctrl-C: the line being typed is dropped
};

// Starts reading. `editing` is ignored when the build cannot edit or libedit cannot be
// loaded; `names` is asked for the names Tab may offer, at each Tab.
void prompt_open(bool editing, std::function<CompletionNames()> names);

// True when lines are edited (and Tab completes), after prompt_open.
bool prompt_edits();

// Prints the prompt and reads one line. A Ctrl-C still pending from the statement
// before is dropped first, so that it cannot stop the next one.
PromptRead prompt_read(const char* prompt, std::string& line);

// Keeps a typed line in the history (and its file); lines that are empty or repeat
// the previous one are not kept.
void prompt_save(const std::string& line);

// Runs `cleanup` too when the run is stopped by a signal or an output error (see
// add_exit_cleanup); the prompt keeps it, since a clean-up there takes no argument.
// A later call replaces it (nullptr: nothing is left to clean up).
void prompt_at_exit(std::function<void()> cleanup);

// Gives the terminal back.
void prompt_close();
