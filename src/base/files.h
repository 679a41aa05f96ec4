#pragma once
// Opening the files a script names (scripts, modules, package sources).
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

// Opens `path` for reading only when it is a regular file. A FIFO or a device is
// opened without blocking and refused after fstat, so neither a writer that never
// comes nor an endless stream (/dev/zero) can hold the interpreter. Returns nullptr
// when the file cannot be opened or is not regular; `not_regular` (when given) then
// tells which.
std::FILE* open_regular_file(const char* path, bool* not_regular = nullptr);

// The most of a file that is read whole (a module or C file a script names, for the
// checker and the language server): a regular file can still be endless (/proc/self/pagemap).
inline constexpr std::size_t MAX_WHOLE_FILE = std::size_t{64} << 20;

// The whole text of a regular file of at most MAX_WHOLE_FILE bytes, else nullopt (not
// there, not regular, not readable, or longer).
std::optional<std::string> read_whole_file(const char* path);

// The rest of an open file by the same rule (nullopt after a read error or past
// MAX_WHOLE_FILE); the file stays open.
std::optional<std::string> read_whole(std::FILE* file);

// The real path of `relative` read from the folder that holds this program
// (/proc/self/exe), or "" when nothing is there: how the program finds what was built
// or installed beside it ("../share/doc/kivo/examples").
std::string beside_program(const char* relative);
