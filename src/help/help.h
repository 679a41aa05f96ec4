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
    // What a learner may call the wish the entry answers ("afficher", "boucle", "print"):
    // the words that kivo --aide searches when no command bears the name.
    std::vector<std::string> words;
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

// The entries whose words hold `query` (a word or a few, "tant que"), compared without
// case, accents or a final s; in the documentation's order.
std::vector<const HelpEntry*> entries_for_words(const std::string& query);

// "Pour « afficher » : ki.console ..." with each entry found and its first sentence,
// then how to open one (`help_command` followed by a name: "kivo --aide", "aide");
// false, printing nothing, when no entry carries the word.
bool print_help_search(std::FILE* out, const std::string& query, const char* help_command);

// Families and their commands.
void print_help_index(std::FILE* out);
void print_help_index();

// One entry for the terminal; false, printing nothing, when no entry matches.
bool print_help_entry(std::FILE* out, const char* name);
bool print_help_entry(const char* name);
