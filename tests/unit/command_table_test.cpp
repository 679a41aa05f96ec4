#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "test_state.h"

namespace {

// The dispatcher takes the first name found anywhere in the line, so a row whose
// name contains an earlier one could never be reached.
TEST(CommandTable, EveryRowIsReachedByItsOwnName) {
    auto state = fresh_state();
    for (const Command& row : kivo_commands()) {
        EXPECT_EQ(find_command(*state, row.name), &row) << row.name << " is shadowed";
        EXPECT_NE(row.handler, nullptr) << row.name;
    }
}

TEST(CommandTable, FallBacksAndTheNoMatchRule) {
    auto state = fresh_state();
    EXPECT_EQ(run_line(*state, "bonjour"), "\033[31mERREUR KIVO: Commande Kivo non reconnue\033[0m\n");
    EXPECT_EQ(run_line(*state, "ki.inconnue()"), "\033[31mERREUR KIVO: Fonction Kivo non implémentée\033[0m\n");
    EXPECT_EQ(run_line(*state, "ki.alors"), "");
    EXPECT_EQ(run_line(*state, "ki.autre"), "");
    // A command name wins over the fall-backs wherever it stands in the line.
    EXPECT_EQ(run_line(*state, "ki.math(2+3) ki.if"), "Résultat: 5\n");
    EXPECT_EQ(find_command(*state, "kiv.a()")->name, std::string("kiv."));
}

TEST(CommandTable, BlocksFollowTheLastCondition) {
    auto state = fresh_state();
    std::string script[] = {"ki.if(2 > 1)", "ki.alors {", "ki.math(1)", "}", "ki.autre {", "ki.math(2)", "}"};
    std::string printed;
    for (const std::string& line : script) printed += run_line(*state, line);
    EXPECT_EQ(printed, "Résultat: 1\n");
}

// The statement's helpers speak under the row's name, or its label when it has one.
TEST(Statement, MessagesNameTheMatchedRow) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"ki.pytha", "Syntaxe incorrecte pour ki.pytha - parenthèses manquantes"},
        {"ki.math 2", "Syntaxe incorrecte pour opération mathématique - parenthèses manquantes"},
        {"ki.if 1", "Syntaxe incorrecte pour condition - parenthèses manquantes"},
        {"ki.db(1234abcd)", "ki.db nécessite deux arguments: id et données"},
        {"ki.for(i, 1)", "ki.for nécessite trois arguments: variable, début, fin"},
    };
    auto state = fresh_state();
    for (const Case& c : cases) {
        EXPECT_EQ(run_line(*state, c.line), std::string("\033[31mERREUR KIVO: ") + c.message + "\033[0m\n") << c.line;
    }
}

// Every command name of the table is in the fuzzing dictionary, so the fuzzer
// reaches each handler without having to guess its name.
TEST(CommandTable, FuzzDictionaryHoldsEveryName) {
    std::ifstream dictionary(KIVO_FUZZ_DICT);
    ASSERT_TRUE(dictionary) << KIVO_FUZZ_DICT;
    std::set<std::string> words;
    for (std::string entry; std::getline(dictionary, entry);) {
        if (entry.rfind("kw=\"", 0) == 0 && entry.size() > 5) words.insert(entry.substr(4, entry.size() - 5));
    }
    for (const Command& row : kivo_commands()) EXPECT_EQ(words.count(row.name), 1u) << row.name;
}

}  // namespace
