// The fuzz target's mutator writes statements as a name of the table and an argument
// shape of its form (tests/fuzz/mutate.cpp): every form of the table needs shapes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

TEST(FuzzShapes, EveryArgumentFormHasShapes) {
    std::ifstream shapes_file(KIVO_FUZZ_SHAPES);
    ASSERT_TRUE(shapes_file) << KIVO_FUZZ_SHAPES;
    std::set<std::string> shaped;
    for (std::string line; std::getline(shapes_file, line);) {
        std::size_t equals = line.find("=\"");
        if (!line.empty() && line[0] != '#' && equals != std::string::npos) shaped.insert(line.substr(0, equals));
    }
    std::ifstream rows(KIVO_COMMAND_ROWS);
    ASSERT_TRUE(rows) << KIVO_COMMAND_ROWS;
    std::size_t checked = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::size_t tab = line.find('\t');
        std::string form = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        EXPECT_EQ(shaped.count(form), 1u) << "no shape for " << form << " (" << line.substr(0, tab) << ")";
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
