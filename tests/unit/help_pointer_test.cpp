// Each place names its own help: the terminal's command, the prompt's word, the page's card.
#include "base/help_pointer.h"

#include <gtest/gtest.h>

namespace {

// Messages are written in the terminal's form, so that place must return them unchanged; the
// prompt and the page each rewrite the pointer.
TEST(HelpPointer, EachPlaceNamesItsOwnHelp) {
    struct Row {
        const char* message;
        const char* prompt;
        const char* page;
    };
    // The rows cover a pointer with and without a command name, two pointers in one message, and a
    // longer word, --aidez, that must stay as it is. A full stop ending the sentence is not part
    // of the name, unlike the dots inside ki.color.console.
    const Row rows[] = {
        {"(voir kivo --aide ki.if)", "(voir aide ki.if)", "(voir la fiche ki.if (onglet Référence, ou survol du nom))"},
        {"la liste : kivo --aide", "la liste : aide", "la liste : l'onglet Référence"},
        {"sa fiche, kivo --aide ki.color.console.", "sa fiche, aide ki.color.console.",
         "sa fiche, la fiche ki.color.console (onglet Référence, ou survol du nom)."},
        {"kivo --aide ki.if ou kivo --aide ki.autre", "aide ki.if ou aide ki.autre",
         "la fiche ki.if (onglet Référence, ou survol du nom) ou la fiche ki.autre (onglet Référence, ou survol du nom)"},
        {"rien à montrer", "rien à montrer", "rien à montrer"},
        {"kivo --aidez", "kivo --aidez", "kivo --aidez"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(help_for_place(row.message, HelpPlace::terminal), row.message);
        EXPECT_EQ(help_for_place(row.message, HelpPlace::prompt), row.prompt) << row.message;
        EXPECT_EQ(help_for_place(row.message, HelpPlace::page), row.page) << row.message;
    }
}

}  // namespace
