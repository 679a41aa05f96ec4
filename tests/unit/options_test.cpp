#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "app/options.h"

namespace {

// The manual is written from docs/options.txt; its option names are the table's, those
// --help shows, no more and no fewer.
TEST(OptionTable, ManualNamesTheOptionsHelpShows) {
    std::ifstream doc(KIVO_OPTIONS_DOC);
    ASSERT_TRUE(doc) << KIVO_OPTIONS_DOC;
    std::set<std::string> documented;
    for (std::string line; std::getline(doc, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::string form = line.substr(0, line.find(" |"));
        // "-h, --help", "--arret LIGNE, --arret fichier:LIGNE": the first word of each form.
        for (std::size_t start = 0; start != std::string::npos;) {
            std::size_t comma = form.find(", ", start);
            std::string part = form.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            documented.insert(part.substr(0, part.find(' ')));
            start = comma == std::string::npos ? comma : comma + 2;
        }
    }
    documented.erase("-");  // the script on standard input, one of the modes in --help
    std::set<std::string> shown;
    for (const OptionRow& row : option_table()) {
        if (row.help == nullptr) continue;
        if (row.short_name != nullptr) shown.insert(row.short_name);
        shown.insert(row.name);
    }
    EXPECT_EQ(documented, shown);
}

}  // namespace
