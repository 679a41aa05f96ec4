#pragma once
// One thing the checker says about a place in a file.
#include <cstddef>
#include <string>

enum class Severity { error, warning };

struct Finding {
    // The file as the script names it (or as given for the first one).
    std::string file;
    // 1-based; columns count characters (UTF-8), as editors do.
    std::size_t line;
    std::size_t column;
    // Characters underlined from the column, at least 1.
    std::size_t length;
    Severity severity;
    std::string message;
    // The command the finding is about, or empty.
    std::string command;
};
