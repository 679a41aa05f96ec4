// The prompt's rules that need no terminal: the command line, completion, history.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/completion.h"
#include "app/history.h"
#include "app/options.h"

namespace {

Options parse(const std::vector<const char*>& words, const char* no_color = nullptr) {
    const char* argv[8] = {"kivo"};
    std::size_t count = 1;
    for (const char* word : words) argv[count++] = word;
    return parse_options(static_cast<int>(count), argv, no_color);
}

TEST(Options, WithoutOptionsTheArgumentsKeepTheirOldMeaning) {
    // One argument is a script, even one that looks like an option: it is refused
    // later for its extension, as it always was.
    for (const char* word : {"script.ki", "-x", "script", "-"}) {
        Options options = parse({word});
        EXPECT_EQ(options.action, Action::run) << word;
        EXPECT_EQ(options.arguments, std::vector<std::string>{word}) << word;
    }
    EXPECT_EQ(parse({"a.ki", "b.ki"}).arguments.size(), 2u);
    EXPECT_TRUE(parse({}).arguments.empty());
}

TEST(Options, EachOptionAndItsShortForm) {
    struct Row {
        std::vector<const char*> words;
        Action action;
    };
    const Row rows[] = {
        {{"--help"}, Action::help},        {{"-h"}, Action::help},
        {{"--version"}, Action::version},  {{"-V"}, Action::version},
        {{"--aide"}, Action::aide},        {{"--inconnue"}, Action::refuse},
        {{"--help", "--inconnue"}, Action::refuse},
        {{"--version", "--help"}, Action::version},
    };
    for (const Row& row : rows) EXPECT_EQ(parse(row.words).action, row.action) << row.words[0];

    Options options = parse({"--rapide", "--sans-couleur", "script.ki"});
    EXPECT_TRUE(options.fast);
    EXPECT_TRUE(options.no_color);
    EXPECT_EQ(options.arguments, std::vector<std::string>{"script.ki"});
    EXPECT_EQ(parse({"--aide", "ki.console"}).aide_topic, "ki.console");
    EXPECT_EQ(parse({"--x", "--y"}).refused, "--x");
    // After "--" every word is an argument, a script named like an option included.
    EXPECT_EQ(parse({"--", "--rapide.ki"}).arguments, std::vector<std::string>{"--rapide.ki"});
}

TEST(Options, ExplanationsFollowTheLastOfTheirTwoOptions) {
    EXPECT_EQ(parse({"script.ki"}).explain, Explain::automatic);
    EXPECT_EQ(parse({"--expliquer", "script.ki"}).explain, Explain::on);
    EXPECT_EQ(parse({"--sans-explications"}).explain, Explain::off);
    EXPECT_EQ(parse({"--sans-explications", "--expliquer"}).explain, Explain::on);
    EXPECT_EQ(parse({"--expliquer", "--sans-explications"}).explain, Explain::off);
    EXPECT_EQ(parse({"--expliquer", "a.ki"}).arguments, std::vector<std::string>{"a.ki"});
}

TEST(Options, NoColorCountsOnlyWhenNotEmpty) {
    EXPECT_TRUE(parse({}, "1").no_color);
    EXPECT_FALSE(parse({}, "").no_color);
    EXPECT_FALSE(parse({}, nullptr).no_color);
}

CompletionNames sample_names() {
    return {{"ki.console", "ki.color.console", "ki.math", "ki.math.cube", "ki.if"},
            {"kiv.salut", "kiv.package.bonjour"},
            {"prenom", "prix", "âge"}};
}

TEST(Completion, WhatEachPlaceOffers) {
    struct Row {
        const char* before_cursor;
        std::vector<std::string> matches;
    };
    const Row rows[] = {
        {"ki.con", {"ki.console"}},
        {"ki.math", {"ki.math", "ki.math.cube"}},
        {"kiv.", {"kiv.package.bonjour", "kiv.salut"}},
        {"ki.", {"ki.color.console", "ki.console", "ki.if", "ki.math", "ki.math.cube"}},
        {"ki.console(pr", {"prenom", "prix"}},
        {"ki.console(â", {"âge"}},
        {"ki.math(prix + pr", {"prenom", "prix"}},
        // Closed parentheses: a command again.
        {"ki.math(1) ki.i", {"ki.if"}},
        {"ki.console('pr", {}},
        {"", {}},
        {"ki.zzz", {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(complete_at(row.before_cursor, sample_names()).matches, row.matches) << row.before_cursor;
    }
    EXPECT_EQ(complete_at("ki.console(", sample_names()).matches.size(), 3u);
    EXPECT_EQ(complete_at("ki.console(pr", sample_names()).word_start, 11u);
}

TEST(Completion, CommonPrefixStopsBeforeAHalfCharacter) {
    EXPECT_EQ(common_prefix({"ki.math", "ki.math.cube"}), "ki.math");
    EXPECT_EQ(common_prefix({"prenom", "prix"}), "pr");
    // «é» is C3 A9 and «è» C3 A8: the shared C3 alone is no character.
    EXPECT_EQ(common_prefix({"cr\xC3\xA9", "cr\xC3\xA8"}), "cr");
    EXPECT_EQ(common_prefix({}), "");
}

class HistoryFile : public testing::Test {
protected:
    void SetUp() override {
        char path[] = "/tmp/kivo_history_test_XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        dir_ = path;
        file_ = dir_ + "/.kivo_history";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::vector<std::string> file_lines() const {
        std::ifstream in(file_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string dir_;
    std::string file_;
};

TEST_F(HistoryFile, KeepsNewLinesButNotEmptiesOrRepeats) {
    std::ofstream(file_) << "ki.math(1 + 1)\n";
    LineHistory history(file_);
    EXPECT_TRUE(history.add("ki.console('a')"));
    EXPECT_FALSE(history.add("ki.console('a')"));
    EXPECT_FALSE(history.add(""));
    EXPECT_TRUE(history.add("ki.math(1 + 1)"));
    std::vector<std::string> expected = {"ki.math(1 + 1)", "ki.console('a')", "ki.math(1 + 1)"};
    EXPECT_EQ(file_lines(), expected);
    EXPECT_EQ(LineHistory(file_).lines(), std::deque<std::string>(expected.begin(), expected.end()));
}

TEST_F(HistoryFile, CappedAtAThousandLines) {
    {
        std::ofstream out(file_);
        for (int i = 0; i < 1005; ++i) out << "ligne " << i << "\n";
    }
    LineHistory history(file_);
    ASSERT_EQ(history.lines().size(), LineHistory::CAPACITY);
    EXPECT_EQ(history.lines().front(), "ligne 5");
    history.add("derniere");
    std::vector<std::string> lines = file_lines();
    ASSERT_EQ(lines.size(), LineHistory::CAPACITY);
    EXPECT_EQ(lines.front(), "ligne 6");
    EXPECT_EQ(lines.back(), "derniere");
    history.add("encore");
    EXPECT_EQ(file_lines().size(), LineHistory::CAPACITY);
}

TEST_F(HistoryFile, WithoutAUsableFileTheSessionStillRemembers) {
    LineHistory in_memory("");
    EXPECT_TRUE(in_memory.add("ki.math(2 + 2)"));
    EXPECT_EQ(in_memory.lines().size(), 1u);
    EXPECT_FALSE(in_memory.saved());

    LineHistory unwritable(dir_ + "/absent/.kivo_history");
    EXPECT_TRUE(unwritable.add("ki.math(2 + 2)"));
    EXPECT_FALSE(unwritable.saved());
    EXPECT_EQ(unwritable.lines().size(), 1u);
}

TEST(HistoryPath, FollowsHome) {
    const char* saved = std::getenv("HOME");
    std::string kept = saved != nullptr ? saved : "";
    setenv("HOME", "/maison", 1);
    EXPECT_EQ(default_history_path(), "/maison/.kivo_history");
    setenv("HOME", "", 1);
    EXPECT_EQ(default_history_path(), "");
    unsetenv("HOME");
    EXPECT_EQ(default_history_path(), "");
    if (saved != nullptr) setenv("HOME", kept.c_str(), 1);
}

}  // namespace
