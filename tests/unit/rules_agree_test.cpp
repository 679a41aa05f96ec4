#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "check/checker.h"
#include "interp/dispatcher.h"
#include "test_state.h"

namespace {

namespace fs = std::filesystem;

// The project's root, from the dictionary's path that the build gives the tests.
fs::path source_root() {
    return fs::path(KIVO_FUZZ_DICT).parent_path().parent_path().parent_path();
}

void add_lines_of(const fs::path& file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
}

// Lines built from the table's names, braces, quotes, operators and blanks: the
// places where a copy of a rule would read differently.
std::vector<std::string> random_lines(const State& state, std::size_t count) {
    static const char* const pieces[] = {"(", ")", "'", "\"", "{", "}", " ", "\t", "+", "-", "*", "/", "<", ">=",
                                         "<=", "=", ",", ";", "#", "x", "12", "é", "kiv.", "ki.", ".", "\r", "\v"};
    std::mt19937 draw(2024);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line;
        std::size_t parts = draw() % 12;
        for (std::size_t p = 0; p < parts; ++p) {
            if (draw() % 3 == 0) {
                line += state.commands[draw() % state.commands.size()].name;
            } else {
                line += pieces[draw() % std::size(pieces)];
            }
        }
        // Now and then past the length limit, braces and all.
        if (draw() % 20 == 0) line += std::string(990 + draw() % 20, 'a') + (draw() % 2 ? "}" : "");
        lines.push_back(line);
    }
    return lines;
}

// The dispatcher and the checker take every line to do the same thing: skip it, open
// or close a block, refuse it for its length, or run the same row. The lines: every
// case, example and fuzz corpus input, and random ones.
TEST(RulesAgree, DispatcherAndCheckerChooseTheSameRow) {
    auto state = fresh_state();
    std::vector<std::string> lines;
    fs::path root = source_root();
    for (const auto& entry : fs::recursive_directory_iterator(root / "tests" / "cases")) {
        if (entry.path().extension() == ".case") add_lines_of(entry.path(), lines);
    }
    std::size_t from_files = lines.size();
    for (const auto& entry : fs::recursive_directory_iterator(root / "examples")) {
        if (entry.path().extension() == ".ki" || entry.path().extension() == ".kim") add_lines_of(entry.path(), lines);
    }
    ASSERT_GT(from_files, 1000u);
    ASSERT_GT(lines.size(), from_files);
    // The fuzzers' corpora: the odd lines that reached new code.
    for (const char* corpus : {"corpus", "check-corpus"}) {
        for (const auto& entry : fs::directory_iterator(root / "tests" / "fuzz" / corpus)) add_lines_of(entry.path(), lines);
    }
    for (std::string& line : random_lines(*state, 20000)) lines.push_back(std::move(line));

    std::size_t statements = 0;
    for (const std::string& line : lines) {
        std::string buffer = line;
        LineKind kind{};
        const Command* row = nullptr;
        bool runs = decide_line(*state, buffer.data(), kind, row);
        std::optional<LineReading> reading = read_script_line(*state, line);
        ASSERT_EQ(runs, reading.has_value()) << line;
        if (!runs) continue;
        ASSERT_EQ(static_cast<int>(kind), static_cast<int>(reading->kind)) << line;
        ASSERT_EQ(row, reading->command) << line << " dispatcher: " << (row ? row->name : "-")
                                         << " checker: " << (reading->command ? reading->command->name : "-");
        statements += kind == LineKind::statement;
    }
    EXPECT_GT(statements, 10000u);
}

}  // namespace
