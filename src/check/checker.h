#pragma once
// kivo --verifier: reads scripts, and the modules and C files they name, without
// running anything, and reports the lines that will not do what they seem to say.
// The same pass serves the language server (its open documents) and the run-time
// explanations (one line against the run's state): one message, every channel.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "interp/command.h"
#include "interp/hooks.h"
#include "interp/state.h"

// "fichier:ligne:colonne: erreur|avertissement: message (commande)", the printed form.
std::string format_finding(const Finding& finding);

// Reads a file a script names (a .kim module, a C package): the language server
// serves its open documents first, else the disk. nullopt when it cannot be read.
using SourceReader = std::function<std::optional<std::string>(const std::string& path)>;

// Regular files only, as the interpreter reads them: a FIFO or a device is refused.
SourceReader disk_reader();

// Where a name is written: file, 1-based line and column (characters).
struct SourcePlace {
    std::string file;
    std::size_t line = 0;
    std::size_t column = 0;
};

struct OutlineEntry {
    std::string name;
    SourcePlace place;
};

// A ki.alors / ki.autre block of the checked file: from its opening line to the line
// that ends it (a '}', or the next opening line, since blocks do not nest);
// close.line is 0 for a block left open.
struct OutlineBlock {
    std::string word;
    SourcePlace open;
    SourcePlace close;
};

// What the pass learnt about the names of a script, for hover, definition and symbols.
struct Outline {
    // kiv. functions, at their name in the ki.fonction line or the module line.
    std::vector<OutlineEntry> functions;
    // Each variable once, at the place where the script last sets it (a line of the
    // script, or a body line followed through a call).
    std::vector<OutlineEntry> variables;
    // ki.lire.module and ki.package.charge paths, at their argument.
    std::vector<OutlineEntry> modules;
    std::vector<OutlineEntry> packages;
    // kiv.package.x names, at the kiv_package_x of their C file.
    std::vector<OutlineEntry> package_functions;
    // The blocks of the checked file, in order.
    std::vector<OutlineBlock> blocks;
};

// Checks `text` as the file `name` (.ki script, .kim module; any other name is
// refused as the interpreter refuses it). Findings reach `sink` one at a time, in
// order (file, line, column), as the pass goes: the memory held stays near the size
// of the text, whatever the number of findings. `outline`, when given, is filled.
void check_source(const State& state, const std::string& name, std::string_view text, const SourceReader& read,
                  const std::function<void(const Finding&)>& sink, Outline* outline = nullptr);

// What the checker says about one line on its own, judged against the run's state:
// its variables, functions and packages exist, a condition has been met, and the
// blocks and the calls in a definition's body (judged when the body runs) are left
// to the run. `line_number` is the line's in its script (0: not
// known; the messages then say "cette ligne", and findings carry line 1); findings
// have an empty file name; only the line's own findings are returned (not those in
// the modules it names).
std::vector<Finding> check_line_now(const State& state, std::string_view line, std::size_t line_number = 0);

struct LineReading;

// check_line_now for a whole run: kept from line to line, it reads the run's tables
// where they are instead of copying them, and once its buffers have grown it
// allocates nothing for a line that has no finding.
class LineChecker {
public:
    LineChecker();
    ~LineChecker();
    LineChecker(const LineChecker&) = delete;
    LineChecker& operator=(const LineChecker&) = delete;

    // The findings of check_line_now(state, line, line_number), valid until the next
    // call. `reading`, when given, is the dispatcher's reading of the line (its kind
    // and row), which spares reading it again.
    const std::vector<Finding>& check(const State& state, std::string_view line, std::size_t line_number,
                                      const LineReading* reading = nullptr);

private:
    struct Judge;
    std::unique_ptr<Judge> judge_;
};

// Checks each file (a .ki script, or a .kim module on its own; "-" reads standard
// input as a script) against the state's table. Among the words, --sans-couleur is
// the option, any other word beginning with '-' is refused, and after "--" every word
// is a file. Prints one line per finding on standard output, nothing for a clean file.
// Returns 2 without a file or for an unknown option, 1 when an error was found, the
// output could not be written or memory ran out, 0 otherwise.
int run_checker(const State& state, int count, char** words);

// The findings of one file on the disk, in the printed form, in order.
// Module and C file paths are relative to the working directory, as when running.
std::vector<std::string> check_file(const State& state, const char* path, bool& has_error);

// How the checker reads one line of a script: what the run does with it outside a
// passed-over block (the block rule, the length, the row), from the rules the
// dispatcher uses. nullopt for an empty line or a comment. The differential test holds
// it to the dispatcher's own decision.
struct LineReading {
    LineKind kind;
    const Command* command;
};
std::optional<LineReading> read_script_line(const State& state, std::string_view line);

// False for the rows whose handler runs without an argument text (Arguments::none, and
// the forms read without "(...)": ki.variable, calls, block words, bare ki.draw).
bool needs_parentheses(const Command& row);
