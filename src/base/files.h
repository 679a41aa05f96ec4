#pragma once
// Opening the files a script names (scripts, modules, package sources).
#include <cstdio>

// Opens `path` for reading only when it is a regular file. A FIFO or a device is
// opened without blocking and refused after fstat, so neither a writer that never
// comes nor an endless stream (/dev/zero) can hold the interpreter. Returns nullptr
// when the file cannot be opened or is not regular; `not_regular` (when given) then
// tells which.
std::FILE* open_regular_file(const char* path, bool* not_regular = nullptr);
