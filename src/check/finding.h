#pragma once
// One thing the checker says about a place in a file.
#include <cstddef>
#include <string>
#include <vector>

enum class Severity { error, warning };

// `length` characters from `line`:`column` (counted as a finding's place, a line end
// counting as one character) replaced by `text`; a length of 0 inserts.
struct FindingEdit {
    std::size_t line;
    std::size_t column;
    std::size_t length;
    std::string text;
};

// A mend the checker is sure of, said in a few words ("Remplacer par ki.console").
struct FindingFix {
    std::string title;
    std::vector<FindingEdit> edits;
};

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
    // Its sure mends, best first (the nearest names of a misspelt one); often none.
    std::vector<FindingFix> fixes = {};
};
