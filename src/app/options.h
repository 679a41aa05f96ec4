#pragma once
// The command line. Without any option every case keeps its old meaning: exactly one
// argument is a script (`kivo -x` included, which is refused for its extension), none
// or several start the prompt. Options are the names below and any other "--" word;
// kivo --verifier, which takes every word after it, is told apart before.
#include <span>
#include <string>
#include <vector>

enum class Action {
    run,      // file mode or the prompt, by the arguments left
    help,     // --help, -h
    version,  // --version, -V
    aide,     // --aide [commande]
    refuse,   // an unknown "--" option: message on standard error, status 2
    lsp,      // --lsp: the language server on standard input and output
    dap,      // --dap: the debug adapter on standard input and output
};

// Whether explanations are written on standard error (see app/explain.h).
enum class Explain {
    automatic,  // when standard error is a terminal
    on,         // --expliquer: anywhere, a pipe or a log included
    off,        // --sans-explications
};

struct Options {
    Action action = Action::run;
    bool no_color = false;  // --sans-couleur, or NO_COLOR set and not empty
    bool fast = false;      // --rapide
    bool trace = false;     // --trace: each statement and each change on standard error
    bool trace_json = false;  // --trace=json: the same as one JSON object a statement
    bool trace_json_changes = false;  // --trace=json-changements: each step with only the changed variables
    bool step = false;      // --pas-a-pas: stop before each statement (a terminal only)
    std::vector<std::string> stops;  // each --arret LIGNE or --arret fichier:LIGNE, as typed
    bool clock_fixed = false;  // --horloge SECONDES
    long long clock = 0;  // 64 bits in every build (a browser's long has 32)
    bool refuse_c = false;  // --sans-c: ki.execute.c and ki.package.charge refuse to run
    bool folder_files_only = false;  // --fichiers-du-dossier (the grader's): modules from the working folder only
    Explain explain = Explain::automatic;  // the last of --expliquer, --sans-explications
    std::string aide_topic;  // the command after --aide, or empty for the index
    std::string refused;     // the unknown option
    std::vector<std::string> arguments;  // what is neither an option nor after --aide
};

// `no_color_variable` is NO_COLOR's value, or nullptr when it is not set.
Options parse_options(int argc, const char* const argv[], const char* no_color_variable);

// Each option's effect on Options; several rows may share one.
enum class OptionId {
    help, version, no_color, fast, explain, no_explanations, aide, trace, trace_json, step, stop, clock,
    refuse_c, check, exercise, lsp, dap, folder_files_only, stdio,
    standard_input,  // "-": a script name, not an option; a row for the manual
};

struct OptionRow {
    OptionId id;
    const char* short_name = nullptr;     // "-h"
    const char* name = nullptr;           // "--help"
    const char* argument = nullptr;       // what follows it in --help ("LIGNE")
    const char* argument_more = nullptr;  // the argument's second line in --help
    const char* other_form = nullptr;     // another way to write it, shown in the manual ("--arret fichier:LIGNE")
    const char* help = nullptr;           // its --help text, lines split by \n; nullptr: left out of --help
    const char* manual = nullptr;         // its paragraph in the manual; nullptr: left out of the manual
};

std::span<const OptionRow> option_table();
// "-h, --help", "--arret LIGNE": the option as --help shows it.
std::string option_form(const OptionRow& row);
// The same with the argument's second line and the other form, as the manual shows it.
std::string manual_form(const OptionRow& row);
// kivo --help.
void print_usage();
