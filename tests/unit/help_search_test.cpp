// kivo --aide searched by what one wants to do: the words each entry carries, without
// case, accents or a final s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help.h"

namespace {

std::string names(const std::string& query) {
    std::string said;
    for (const HelpEntry* entry : entries_for_words(query)) said += (said.empty() ? "" : " ") + entry->name;
    return said;
}

TEST(HelpSearch, AWishFindsTheCommandsThatAnswerIt) {
    struct Row {
        const char* query;
        const char* found;
    };
    const Row rows[] = {
        {"afficher", "ki.console"},
        {"AFFICHER", "ki.console"},
        {"ecrire", "ki.console"},
        {"print", "ki.console"},
        {"couleur", "ki.color.console"},
        {"couleurs", "ki.color.console"},
        {"demander", "ki.input"},
        {"si", "ki.if"},
        {"sinon", "ki.if"},
        {"boucle", "ki.for ki.while ki.loop ki.fonction"},
        {"Répéter", "ki.for ki.while ki.loop ki.fonction"},
        {"tant que", "ki.while"},
        {"  attendre ", "ki.delai"},
        {"hasard", "ki.nombre.random ki.random.txt"},
        {"", ""},
        {"s", ""},
        {"zzz", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(names(row.query), row.found) << row.query;
}

TEST(HelpSearch, EveryWordIsCarriedByAnEntryThatExists) {
    // A word given twice in one entry, or empty, is a slip of the documentation.
    for (const HelpEntry& entry : help_data().entries) {
        for (std::size_t i = 0; i < entry.words.size(); ++i) {
            EXPECT_FALSE(entry.words[i].empty()) << entry.name;
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(entry.words[i], entry.words[j]) << entry.name;
        }
    }
    EXPECT_TRUE(help_data().problems.empty());
}

}  // namespace
