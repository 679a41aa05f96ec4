/*
 * Holds the built-in help to the command table, tests its parser on small texts, and checks what
 * lookup and printing give a learner. Most tests read the shared help_data(), while the format
 * tests call parse_help on their own text. Printed help is captured through a memory stream, so
 * those tests compare strings and leave stdout alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "app/command_table.h"
#include "help/help.h"

namespace {

std::string printed(bool (*print)(std::FILE*, const char*), const char* name, bool* found) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    *found = print(out, name);
    // Closing the stream flushes it and settles buffer and size, so the string can only be built
    // after this. The buffer is then ours to free.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

std::string entry_text(const char* name, bool* found) {
    return printed(print_help_entry, name, found);
}

// The index has no name to look up and no failure to report; the lambda gives it the signature
// printed() expects, so the flag is ignored.
std::string index_text() {
    bool unused = false;
    return printed([](std::FILE* out, const char*) { print_help_index(out); return true; }, "", &unused);
}

// The documentation is one file written by hand: it must follow the table exactly.
TEST(Help, DocumentsEveryRowOfTheTableInItsOrder) {
    std::vector<std::string> documented;
    std::size_t commands = 0;
    for (const HelpEntry& entry : help_data().entries) {
        // One entry may cover several table rows, as ki.if does with ki.alors and ki.autre.
        // Joining the rows in file order and comparing whole lists catches a missing, repeated or
        // misplaced row alike.
        documented.insert(documented.end(), entry.rows.begin(), entry.rows.end());
        if (!entry.structure) ++commands;
    }
    std::vector<std::string> table;
    for (const Command& row : kivo_commands()) table.push_back(row.name);
    EXPECT_EQ(documented, table);
    // The constructs of the language, not counted as commands, are the last family.
    for (const HelpEntry& entry : help_data().entries) {
        // The equality works both ways: a structure outside the last family fails, and so does a
        // command inside it.
        EXPECT_EQ(entry.structure, entry.family == help_data().families.back().name) << entry.name;
    }
    EXPECT_GT(commands, 0u);
}

// Every line of the file is read: a line the reader would skip fails here first.
TEST(Help, CompiledDocumentationHasNoProblem) {
    EXPECT_EQ(help_data().problems, std::vector<std::string>{});
    HelpData data = parse_help("famille: Une\n== ki.un\nfamile: Une\n> ki.un\n");
    EXPECT_EQ(data.problems, (std::vector<std::string>{
                                 "line 3: unknown key 'famile'", "line 4: script line outside an example or an error",
                                 "ki.un: family '' is not declared", "ki.un: syntax, explanation and an example are needed"}));
}

TEST(Help, EveryEntryIsComplete) {
    std::set<std::string> families;
    for (const HelpFamily& family : help_data().families) families.insert(family.name);
    for (const HelpEntry& entry : help_data().entries) {
        EXPECT_EQ(families.count(entry.family), 1u) << entry.name << ": " << entry.family;
        EXPECT_FALSE(entry.syntax.empty()) << entry.name;
        EXPECT_FALSE(entry.explanation.empty()) << entry.name;
        ASSERT_FALSE(entry.examples.empty()) << entry.name;
        for (const HelpBlock& example : entry.examples) EXPECT_FALSE(example.script.empty()) << entry.name;
    }
}

// Repeated explication lines, and an argument line with no name, continue the previous text with a
// space between. The ki.si entry ends its lines with \r\n, and its names must come out without the
// \r.
TEST(Help, ParsesTheTextFormat) {
    HelpData data = parse_help(
        "# comment\n"
        "famille: Une | la première\n"
        "== ki.un\n"
        "famille: Une\n"
        "syntaxe: ki.un(a)\n"
        "argument: a | le début\n"
        "argument: | et la suite\n"
        "explication: Première ligne,\n"
        "explication: seconde ligne.\n"
        "exemple:\n"
        "> ki.un(1)\n"
        "< 42\n"
        "erreur: Raté\n"
        "> ki.un\n"
        "avertissement: ❌ Pas ça\n"
        "== ki.si (structure)\r\n"
        "rangs: ki.si ki.sinon\r\n"
        "famille: Une\r\n");
    ASSERT_EQ(data.families.size(), 1u);
    EXPECT_EQ(data.families[0].summary, "la première");
    ASSERT_EQ(data.entries.size(), 2u);
    const HelpEntry& un = data.entries[0];
    ASSERT_EQ(un.arguments.size(), 1u);
    EXPECT_EQ(un.arguments[0].meaning, "le début et la suite");
    EXPECT_EQ(un.explanation, "Première ligne, seconde ligne.");
    ASSERT_EQ(un.examples.size(), 1u);
    EXPECT_EQ(un.examples[0].script, std::vector<std::string>{"ki.un(1)"});
    EXPECT_EQ(un.examples[0].input, std::vector<std::string>{"42"});
    // Errors and warnings share one list in file order; only red tells them apart.
    ASSERT_EQ(un.errors.size(), 2u);
    EXPECT_TRUE(un.errors[0].red);
    EXPECT_FALSE(un.errors[1].red);
    // Without a rangs line, an entry covers the single row of its own name.
    EXPECT_EQ(un.rows, std::vector<std::string>{"ki.un"});
    EXPECT_EQ(data.entries[1].name, "ki.si");
    EXPECT_EQ(data.entries[1].rows, (std::vector<std::string>{"ki.si", "ki.sinon"}));
    EXPECT_TRUE(data.entries[1].structure);
    EXPECT_EQ(data.entries[1].family, "Une");
}

// The ki. prefix and outer spaces are optional, and a word covered by a wider entry leads there,
// as ki.alors does to ki.if. Any kiv. call shown here finds kiv.nom(), but a bare "bonjour" finds
// nothing.
TEST(Help, FindsAnEntryByTheNamesALearnerTypes) {
    struct Case {
        const char* asked;
        const char* entry;
    };
    const Case cases[] = {
        {"ki.console", "ki.console"},     {"console", "ki.console"},    {" ki.math ", "ki.math"},
        {"ki.math.cube", "ki.math.cube"}, {"ki.draw.heart", "ki.draw"}, {"ki.alors", "ki.if"},
        {"ki.simulation.ia", "ki.simulation.ia"}, {"kiv.bonjour()", "kiv.nom()"}, {"#", "#"},
    };
    for (const Case& c : cases) {
        const HelpEntry* entry = find_help_entry(c.asked);
        ASSERT_NE(entry, nullptr) << c.asked;
        EXPECT_EQ(entry->name, c.entry) << c.asked;
    }
    for (const char* unknown : {"", "ki.inconnue", "bonjour"}) EXPECT_EQ(find_help_entry(unknown), nullptr) << unknown;
}

TEST(Help, EntryShowsSyntaxExamplesAndErrors) {
    bool found = false;
    std::string text = entry_text("ki.thales", &found);
    EXPECT_TRUE(found);
    // Searching backwards from position 0 can only match at the start, so this requires the title
    // to be the first line.
    EXPECT_EQ(text.rfind("ki.thales (Calculs et mathématiques)\n", 0), 0u) << text;
    for (const char* part : {"  ki.thales(a, b, c)\n", "Exemple :\n  ki.thales(2, 4, 3)\n",
                             "  ERREUR KIVO: ki.thales nécessite trois arguments: a, b, c\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    text = entry_text("ki.quizz", &found);
    EXPECT_NE(text.find("  (au clavier) Paris\n"), std::string::npos) << text;
    // An unknown name prints nothing at all; the flag is the only sign of failure.
    text = entry_text("ki.inconnue", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(text, "");
}

TEST(Help, IndexListsEachFamilyWithItsCommands) {
    std::istringstream lines(index_text());
    std::vector<std::string> listed;
    std::vector<std::string> expected;
    std::size_t family_lines = 0;
    std::string heading;
    // The heading is taken off first so that the loop sees only the families; its count is checked
    // at the end.
    std::getline(lines, heading);
    for (std::string line; std::getline(lines, line);) {
        // Two leading spaces mark a line of command names, and an unindented line with " : "
        // introduces a family.
        if (line.rfind("  ", 0) == 0) {
            std::istringstream names(line);
            for (std::string name; names >> name;) listed.push_back(name);
        } else if (line.find(" : ") != std::string::npos) {
            ++family_lines;
        }
    }
    // Each entry under its name, but a structure under the words a learner types.
    for (const HelpFamily& family : help_data().families) {
        // The expected order is by family as declared, then by file order within each family.
        for (const HelpEntry& entry : help_data().entries) {
            if (entry.family != family.name) continue;
            if (entry.name == "ki.if") {
                expected.insert(expected.end(), {"ki.if", "ki.alors", "ki.autre"});
            } else {
                expected.push_back(entry.name);
            }
        }
    }
    EXPECT_EQ(family_lines, help_data().families.size());
    EXPECT_EQ(listed, expected);
    std::size_t commands = 0;
    // Structures are listed in the index but left out of the number the heading announces.
    for (const HelpEntry& entry : help_data().entries) commands += entry.structure ? 0 : 1;
    EXPECT_EQ(heading.rfind("Les " + std::to_string(commands) + " commandes de Kivo", 0), 0u);
}

}  // namespace
