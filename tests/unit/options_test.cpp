#include <gtest/gtest.h>

#include <string>

#include "app/options.h"

namespace {

// The manual is written from the same rows (kivo-rows --options): every option that
// --help shows has its paragraph there, and only the "-" of the modes besides.
TEST(OptionTable, ManualDescribesEveryOptionHelpShows) {
    for (const OptionRow& row : option_table()) {
        bool in_help = row.help != nullptr;
        bool in_manual = row.manual != nullptr && row.manual[0] != '\0';
        EXPECT_EQ(in_manual, in_help || row.id == OptionId::standard_input) << row.name;
    }
}

// The manual shows the argument whole, and another form where there is one.
TEST(OptionTable, ManualForms) {
    struct Case {
        const char* name;
        const char* form;
    } cases[] = {
        {"--help", "-h, --help"},
        {"--arret", "--arret LIGNE, --arret fichier:LIGNE"},
        {"--corriger",
         "--corriger exercice.kex CHEMIN... [--csv | --tableur] [--rapport classe.html] [--details] [--limite S] "
         "[--autoriser-c]"},
        {"-", "-"},
    };
    for (const Case& c : cases) {
        const OptionRow* found = nullptr;
        for (const OptionRow& row : option_table()) {
            if (std::string(row.name) == c.name) found = &row;
        }
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(manual_form(*found), c.form);
    }
}

}  // namespace
