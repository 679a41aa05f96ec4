#pragma once
// Where a statement comes from, so that every message, trace and diagnostic can say where.
#include <cstddef>

// A line of a file: a script, a module, standard input or the prompt.
struct Place {
    // As the user named it ("<stdin>" for kivo -, "<invite>" at the prompt); not owned:
    // it outlives every statement read from it.
    const char* file = "";
    // 1-based; 0 when not known (a line run by a test or the fuzz target).
    unsigned long long line = 0;
};

// The statement being run. A function's statements carry the place of its definition
// (module line, or the line of ki.fonction), the function's name and the origin of
// the statement that called it, so the chain of callers is the call stack.
struct Origin {
    Place place;
    const char* function = nullptr;
    const Origin* caller = nullptr;
};

constexpr const char* STDIN_FILE_NAME = "<stdin>";
constexpr const char* PROMPT_FILE_NAME = "<invite>";
