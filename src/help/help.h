#pragma once
// The command documentation of docs/commandes.txt, compiled in: `kivo --aide`.
#include <cstdio>
#include <string>
#include <vector>

struct HelpBlock {
    std::vector<std::string> script;  // the "> " lines
    std::vector<std::string> input;   // the "< " lines, typed at the keyboard
};

struct HelpError {
    bool red;  // printed through kivo_error, as "ERREUR KIVO: <message>"
    std::string message;
    HelpBlock trigger;  // a script that prints it (checked by the docs generator), or empty
};

struct HelpArgument {
    std::string name;
    std::string meaning;
};

struct HelpEntry {
    std::string name;
    bool structure = false;  // a construct of the language, not a row of the command table
    std::string title;              // shown instead of the name when set
    std::vector<std::string> rows;  // the command table rows it describes, in table order
    std::string family;
    std::vector<std::string> syntax;
    std::vector<HelpArgument> arguments;
    std::string explanation;
    std::vector<HelpBlock> examples;
    std::vector<HelpError> errors;
};

struct HelpFamily {
    std::string name;
    std::string summary;
};

struct HelpData {
    std::vector<HelpFamily> families;
    std::vector<HelpEntry> entries;
    // "line N: what is wrong", for every line skipped and every entry incomplete: the
    // tests and the docs generator (through kivo-rows) fail on any.
    std::vector<std::string> problems;
};

// Reads the text format of docs/commandes.txt, the one reader of it; malformed lines are
// skipped and listed in problems.
HelpData parse_help(const char* text);

// The documentation compiled into this build, parsed once.
const HelpData& help_data();

// The entry a command name asks for: "ki.console", "console", or any text the
// dispatcher would give to one of its rows ("ki.draw.heart", "kiv.bonjour()").
const HelpEntry* find_help_entry(const char* name);

// Families and their commands.
void print_help_index(std::FILE* out);
void print_help_index();

// One entry for the terminal; false, printing nothing, when no entry matches.
bool print_help_entry(std::FILE* out, const char* name);
bool print_help_entry(const char* name);
