#pragma once
// What the checker says about one open document, in the places the server needs:
// the findings of the document itself and the names it defines, sets and loads.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "interp/state.h"

namespace lsp {

// Past this many findings in one document, one more says how many are not shown: a
// file of errors would otherwise make a message (and a memory) far larger than itself.
inline constexpr std::size_t MAX_DIAGNOSTICS = 1000;

// A file by its absolute path, as the server resolves the paths a script writes.
struct NamePlace {
    std::string path;
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based, characters
};

// A finding elsewhere that a diagnostic points to (a module's, from its loading line).
struct Related {
    NamePlace place;
    std::size_t length = 1;
    std::string message;
};

struct Diagnostic {
    // 1-based, in characters, as the checker counts.
    std::size_t line;
    std::size_t column;
    std::size_t length;
    bool error;  // else a warning
    // The words of kivo --verifier: message, then the command in parentheses.
    std::string message;
    // The command it is about (its --aide entry), or empty.
    std::string command = {};
    std::vector<FindingFix> fixes = {};
    std::vector<Related> related = {};
};

struct Name {
    std::string name;
    NamePlace place;
};

// A ki.alors / ki.autre block of the document, 1-based lines; close_line is 0 for a
// block left open.
struct Block {
    std::string word;
    std::size_t open_line = 0;
    std::size_t open_column = 0;
    std::size_t close_line = 0;
};

struct Analysis {
    // In the document (at most MAX_DIAGNOSTICS, then the one that counts the others); the
    // findings inside a module it loads are summed up at the line that loads it.
    std::vector<Diagnostic> diagnostics;
    // The findings inside the modules and C files, by their absolute path.
    std::map<std::string, std::vector<Diagnostic>> elsewhere;
    std::vector<Name> functions;  // kiv. names, at their definition
    std::vector<Name> variables;  // each once, where the script last sets it
    std::vector<Name> modules;    // the path as written, placed at its argument
    std::vector<Name> packages;
    std::vector<Block> blocks;
    // Every file the check read, by absolute path: a change to one of them calls for
    // checking this document again.
    std::vector<std::string> files_read;
};

// The text of a file by absolute path (the server's open documents, else the disk), or
// nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// `path` is the document's absolute path (its name decides script or module), `root`
// the folder that relative module paths start from.
Analysis analyse(const State& state, const std::string& path, std::string_view text, const std::string& root,
                 const FileReader& read);

// `path` as the interpreter would open it from `root`: absolute, without "." and "..".
std::string resolve_path(const std::string& root, const std::string& path);

}  // namespace lsp
