/*
 * Turns the built-in help text into families and entries, then answers from them with an index by
 * family, the sheet of one command or a search by keyword. The text is parsed once, at the first
 * request, and kept until the program ends, so the entry pointers handed out stay valid. Parsing
 * does not stop at a bad line: what is wrong is gathered in the data's problems. A lookup that
 * finds nothing prints nothing and returns false or null, which leaves the next step to the
 * caller.
 */
#include "help/help.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/files.h"

// The parts are joined with nothing between them, so a line may begin in one part and end in the
// next; a part that ends a line must hold its newline.
extern const char* const kivo_help_parts[];
extern const std::size_t kivo_help_part_count;

namespace {

// The indent counts in this width.
constexpr std::size_t TERMINAL_WIDTH = 78;
// The leading blank belongs to the suffix, so cutting it off leaves a name with no blank at its
// end.
const char* const STRUCTURE_SUFFIX = " (structure)";

std::string trimmed(const std::string& s) {
    std::size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    std::size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

bool starts_with(const std::string& s, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return s.rfind(prefix, 0) == 0;
}

// Columns taken on a terminal: UTF-8 continuation bytes take none.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) {
        // "é" is the bytes C3 A9: C3 & C0 gives C0 and counts, A9 & C0 gives 80 and does not, so
        // it takes one column.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// The words of a text, split at blanks as `>>` splits them. Not with a string stream:
// iostreams would bring their locale machinery into every start of the interpreter.
std::vector<std::string> words_of(const std::string& text) {
    static constexpr const char* blanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    std::size_t at = text.find_first_not_of(blanks);
    while (at != std::string::npos) {
        std::size_t end = text.find_first_of(blanks, at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // When the last word touches the end of the text, npos is passed on and ends the loop.
        at = end == std::string::npos ? end : text.find_first_not_of(blanks, end);
    }
    return words;
}

// What a learner types for an entry: a structure's own words (ki.if, ki.alors, ki.autre),
// else its name. A row ending in '.' is one of the table's catch-alls, never typed as such.
std::vector<std::string> typed_names(const HelpEntry& entry) {
    std::vector<std::string> names;
    if (entry.structure) {
        for (const std::string& row : entry.rows) {
            if (!row.empty() && row.back() != '.') names.push_back(row);
        }
    }
    // Also reached by a structure whose rows are all catch-alls, so the result is never empty.
    if (names.empty()) names.push_back(entry.name);
    return names;
}

// Where this binary's reference is: docs/reference.md of the clone it was built in
// (build/kivo), else the installed one beside its prefix (bin/kivo), shortened to a
// relative path under the working directory; empty when neither is there.
std::string reference_path() {
    for (const char* relative : {"../docs/reference.md", "../share/doc/kivo/reference.md"}) {
        std::string found = beside_program(relative);
        if (found.empty()) continue;
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) != nullptr) {
            // With the slash, the folder /home/a is not taken for a parent of /home/ab/kivo.
            std::string prefix = std::string(here) + "/";
            if (found.rfind(prefix, 0) == 0) return found.substr(prefix.size());
        }
        return found;
    }
    return "";
}

void print_wrapped(std::FILE* out, const std::string& text, const char* indent) {
    std::string line;
    for (const std::string& word : words_of(text)) {
        // The 1 is the blank before the word. With an indent of 2 and 70 columns in the line, a
        // word of 5 still fits (78) and one of 6 starts a new line. A word too long for any line
        // is not cut: it stands alone on its own.
        if (!line.empty() && columns(indent) + columns(line) + 1 + columns(word) > TERMINAL_WIDTH) {
            std::fprintf(out, "%s%s\n", indent, line.c_str());
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) std::fprintf(out, "%s%s\n", indent, line.c_str());
}

}  // namespace

// Reads line by line, with `entry` as the entry being filled and `block` as the example or error
// that takes the '>' and '<' lines. Both point into vectors that grow, so they are set anew
// whenever an element is added to the vector they point into.
HelpData parse_help(const char* text) {
    HelpData data;
    HelpEntry* entry = nullptr;
    HelpBlock* block = nullptr;
    std::size_t number = 0;
    auto problem = [&](const std::string& what) {
        data.problems.push_back("line " + std::to_string(number) + ": " + what);
    };
    // One line at a time, the last one also without its newline.
    for (const char* cursor = text; *cursor != '\0';) {
        ++number;
        const char* newline = std::strchr(cursor, '\n');
        std::string raw = newline != nullptr ? std::string(cursor, newline) : std::string(cursor);
        // The step uses the size before the '\r' is dropped below; taken afterwards, a last line
        // ending in '\r' without a newline would never be passed.
        cursor = newline != nullptr ? newline + 1 : cursor + raw.size();
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Blank lines and comments leave `block` alone, so they may stand inside an example. A '#'
        // marks a comment only in the first column.
        if (trimmed(raw).empty() || raw[0] == '#') continue;
        if (starts_with(raw, "== ")) {
            data.entries.emplace_back();
            entry = &data.entries.back();
            entry->name = trimmed(raw.substr(3));
            std::size_t suffix = std::strlen(STRUCTURE_SUFFIX);
            // "ki.if (structure)" has 17 bytes and the suffix 12, so the first 5 are kept:
            // "ki.if".
            if (entry->name.size() > suffix &&
                entry->name.compare(entry->name.size() - suffix, suffix, STRUCTURE_SUFFIX) == 0) {
                entry->name.erase(entry->name.size() - suffix);
                entry->structure = true;
            }
            // Adding an entry may have moved the others, and with them the block this pointed to.
            block = nullptr;
            continue;
        }
        if (raw[0] == '>' || raw[0] == '<') {
            if (block == nullptr) {
                problem("script line outside an example or an error");
            } else {
                (raw[0] == '>' ? block->script : block->input).push_back(raw.size() > 2 ? raw.substr(2) : "");
            }
            continue;
        }
        // The first colon ends the key, so a value may hold colons itself.
        std::size_t colon = raw.find(':');
        if (colon == std::string::npos) {
            problem("no key");
            continue;
        }
        std::string key = raw.substr(0, colon);
        std::string value = trimmed(raw.substr(colon + 1));
        // Any key line closes the open block; only exemple, erreur and avertissement open a new
        // one below.
        block = nullptr;
        // The key famille has two uses: before the first entry it declares a family as "name |
        // summary", inside an entry it names the family the entry belongs to.
        if (entry == nullptr) {
            if (key != "famille") {
                problem("only families come before the first entry");
                continue;
            }
            std::size_t bar = value.find('|');
            data.families.push_back({trimmed(value.substr(0, bar)),
                                     bar == std::string::npos ? "" : trimmed(value.substr(bar + 1))});
        } else if (key == "rangs") {
            for (std::string& row : words_of(value)) entry->rows.push_back(std::move(row));
        } else if (key == "titre") {
            entry->title = value;
        } else if (key == "famille") {
            entry->family = value;
        } else if (key == "syntaxe") {
            entry->syntax.push_back(value);
        } else if (key == "argument") {
            std::size_t bar = value.find('|');
            if (bar == std::string::npos) {
                problem("argument without '|'");
                continue;
            }
            std::string name = trimmed(value.substr(0, bar));
            std::string meaning = trimmed(value.substr(bar + 1));
            // An empty name continues the argument above: "x | a number" followed by "| above
            // zero" gives x the meaning "a number above zero".
            if (name.empty() && !entry->arguments.empty()) {
                entry->arguments.back().meaning += " " + meaning;
            } else {
                entry->arguments.push_back({name, meaning});
            }
        } else if (key == "explication") {
            // Repeated lines are joined by a blank into one paragraph, which print_wrapped cuts
            // again to the terminal's width.
            entry->explanation += entry->explanation.empty() ? value : " " + value;
        } else if (key == "exemple") {
            entry->examples.emplace_back();
            block = &entry->examples.back();
        } else if (key == "mots") {
            std::string rest = value;
            // For "a, b" the first turn takes "a" and leaves " b"; the second finds no comma,
            // takes "b" and empties the rest, which ends the loop.
            for (std::size_t comma = rest.find(','); !rest.empty(); comma = rest.find(',')) {
                std::string word = trimmed(rest.substr(0, comma));
                if (!word.empty()) entry->words.push_back(word);
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
        } else if (key == "erreur" || key == "avertissement") {
            // The first field tells an error from a warning; print_help_entry puts "ERREUR KIVO: "
            // before errors only. The lines that follow fill the trigger.
            entry->errors.push_back({key == "erreur", value, {}});
            block = &entry->errors.back().trigger;
        } else {
            problem("unknown key '" + key + "'");
        }
    }
    // These checks need whole entries, so they wait for the end of the text, and their messages
    // give the entry's name in place of a line number.
    for (HelpEntry& documented : data.entries) {
        // An entry without rows is found by its own name in the second pass of find_help_entry.
        if (documented.rows.empty()) documented.rows.push_back(documented.name);
        bool declared = false;
        for (const HelpFamily& family : data.families) declared = declared || family.name == documented.family;
        if (!declared) data.problems.push_back(documented.name + ": family '" + documented.family + "' is not declared");
        if (documented.syntax.empty() || documented.explanation.empty() || documented.examples.empty())
            data.problems.push_back(documented.name + ": syntax, explanation and an example are needed");
        for (const HelpBlock& example : documented.examples) {
            if (example.script.empty()) data.problems.push_back(documented.name + ": an example without a script");
        }
    }
    return data;
}

const HelpData& help_data() {
    // A local static is initialised at the first call only; later calls return the same object.
    static const HelpData data = [] {
        std::string text;
        for (std::size_t i = 0; i < kivo_help_part_count; ++i) text += kivo_help_parts[i];
        return parse_help(text.c_str());
    }();
    return data;
}

// Exact names are tried over all entries before any row, so an earlier entry's row cannot take a
// name that another entry bears. `name` must not be null.
const HelpEntry* find_help_entry(const char* name) {
    const HelpData& data = help_data();
    std::string wanted = trimmed(name);
    if (wanted.empty()) return nullptr;
    for (const HelpEntry& entry : data.entries) {
        // The prefix may be left out: "console" finds ki.console.
        if (entry.name == wanted || entry.name == "ki." + wanted) return &entry;
    }
    // As the dispatcher would: the first row, in table order, found in the text. The
    // last row, "ki.", would take any command name, so it answers only to itself.
    for (const HelpEntry& entry : data.entries) {
        for (const std::string& row : entry.rows) {
            // The row is sought inside the text, so a whole statement works too. The first hit
            // wins: with rows ki.a and ki.a.b, the longer must come first in the table to answer
            // for "ki.a.b('x')".
            if (row != "ki." && wanted.find(row) != std::string::npos) return &entry;
        }
    }
    return nullptr;
}

void print_help_index(std::FILE* out) {
    const HelpData& data = help_data();
    std::size_t commands = 0;
    for (const HelpEntry& entry : data.entries) {
        // Structures are listed below under their families but are not counted as commands.
        if (!entry.structure) ++commands;
    }
    std::fprintf(out, "Les %zu commandes de Kivo, par famille. Détail d'une commande : kivo --aide ki.console\n",
                 commands);
    for (const HelpFamily& family : data.families) {
        std::fprintf(out, "\n%s : %s\n", family.name.c_str(), family.summary.c_str());
        std::string names;
        for (const HelpEntry& entry : data.entries) {
            // An entry whose family is not declared appears under no heading; parse_help reports
            // it as a problem.
            if (entry.family != family.name) continue;
            for (const std::string& name : typed_names(entry)) names += (names.empty() ? "" : "  ") + name;
        }
        print_wrapped(out, names, "  ");
    }
}

void print_help_index() {
    print_help_index(stdout);
}

bool print_help_entry(std::FILE* out, const char* name) {
    const HelpEntry* entry = find_help_entry(name);
    // The lookup comes before any output, so after false the caller can still try something else,
    // such as the keyword search.
    if (entry == nullptr) return false;
    const std::string& title = entry->title.empty() ? entry->name : entry->title;
    std::fprintf(out, "%s (%s)\n\n", title.c_str(), entry->family.c_str());
    for (const std::string& form : entry->syntax) std::fprintf(out, "  %s\n", form.c_str());
    if (!entry->arguments.empty()) std::fprintf(out, "\n");
    for (const HelpArgument& argument : entry->arguments) {
        print_wrapped(out, argument.name + " : " + argument.meaning, "  ");
    }
    std::fprintf(out, "\n");
    print_wrapped(out, entry->explanation, "");
    std::fprintf(out, "\n%s :\n", entry->examples.size() > 1 ? "Exemples" : "Exemple");
    for (std::size_t i = 0; i < entry->examples.size(); ++i) {
        if (i > 0) std::fprintf(out, "\n");
        for (const std::string& line : entry->examples[i].script) std::fprintf(out, "  %s\n", line.c_str());
        // Keyboard lines are marked, so that they are not read as part of the script.
        for (const std::string& line : entry->examples[i].input) std::fprintf(out, "  (au clavier) %s\n", line.c_str());
    }
    if (!entry->errors.empty()) std::fprintf(out, "\nErreurs :\n");
    for (const HelpError& error : entry->errors) {
        std::fprintf(out, "  %s%s\n", error.red ? "ERREUR KIVO: " : "", error.message.c_str());
    }
    std::string reference = reference_path();
    if (reference.empty()) {
        // No file beside this binary (the browser, a copied binary): the project's path.
        std::fprintf(out, "\nCe qu'affichent les exemples : docs/reference.md, dans le dossier de Kivo.\n");
    } else {
        std::fprintf(out, "\nCe qu'affichent les exemples : %s (et man kivo).\n", reference.c_str());
    }
    return true;
}

bool print_help_entry(const char* name) {
    return print_help_entry(stdout, name);
}

namespace {

// A word as it is searched: lower case, without accents, without a final s ("Répéter"
// and "repeter", "boucles" and "boucle" are one word).
std::string folded_word(const std::string& word) {
    static constexpr const char* accents[][2] = {
        {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"É", "e"}, {"È", "e"}, {"à", "a"}, {"â", "a"}, {"ä", "a"},
        {"À", "a"}, {"î", "i"}, {"ï", "i"}, {"ô", "o"}, {"ö", "o"}, {"ù", "u"}, {"û", "u"}, {"ü", "u"}, {"ç", "c"},
        {"Ç", "c"}, {"œ", "oe"}};
    std::string folded;
    for (std::size_t i = 0; i < word.size();) {
        bool replaced = false;
        for (const auto& pair : accents) {
            std::size_t size = std::strlen(pair[0]);
            // Accented letters take several bytes, so whole sequences are compared and skipped;
            // "œ" becomes two letters. One that is not in the table passes through unchanged, byte
            // by byte.
            if (word.compare(i, size, pair[0]) == 0) {
                folded += pair[1];
                i += size;
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        char c = word[i++];
        // Only A to Z are lowered by hand, so the result does not depend on the locale and the
        // bytes of other characters stay intact.
        folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::size_t start = folded.find_first_not_of(" \t");
    std::size_t end = folded.find_last_not_of(" \t");
    folded = start == std::string::npos ? "" : folded.substr(start, end - start + 1);
    // Short words keep their s: "pas" stays as it is, while "mots" becomes "mot". The length is
    // taken after the accents are replaced.
    if (folded.size() > 3 && folded.back() == 's') folded.pop_back();
    return folded;
}

// The first sentence of an entry's explanation, for a line of the search.
std::string first_sentence(const std::string& explanation) {
    // The blank after the dot is required, so the dot in a name such as ki.console does not end
    // the sentence. The dot itself is kept.
    std::size_t end = explanation.find(". ");
    return end == std::string::npos ? explanation : explanation.substr(0, end + 1);
}

}  // namespace

std::vector<const HelpEntry*> entries_for_words(const std::string& query) {
    std::vector<const HelpEntry*> found;
    std::string wanted = folded_word(query);
    // A query of blanks alone matches nothing.
    if (wanted.empty()) return found;
    for (const HelpEntry& entry : help_data().entries) {
        for (const std::string& word : entry.words) {
            // Both sides are folded the same way and must then be equal: part of a keyword does
            // not match. Leaving the loop at the first match lists an entry once, even if several
            // of its words fold alike.
            if (folded_word(word) == wanted) {
                found.push_back(&entry);
                break;
            }
        }
    }
    return found;
}

bool print_help_search(std::FILE* out, const std::string& query, const char* help_command) {
    std::vector<const HelpEntry*> found = entries_for_words(query);
    if (found.empty()) return false;
    std::fprintf(out, "Pour « %s » :\n\n", query.c_str());
    for (const HelpEntry* entry : found) {
        const std::string& title = entry->title.empty() ? entry->name : entry->title;
        std::fprintf(out, "  %s\n", title.c_str());
        print_wrapped(out, first_sentence(entry->explanation), "      ");
    }
    // The first entry found serves as the example; there is one, since an empty result returned
    // above.
    std::fprintf(out, "\nLa fiche d'une commande, avec des exemples : %s %s\n", help_command, found.front()->name.c_str());
    return true;
}
