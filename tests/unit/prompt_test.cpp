// The prompt's rules that need no terminal: the command line, completion, history.
#include <gtest/gtest.h>

#include <signal.h>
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
#include "app/prompt.h"
#include "base/platform.h"

namespace {

// Builds an argument vector as main receives it, the program's name in slot 0. With eight slots, a
// case can give at most seven words. A null no_color stands for a variable that is not set.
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
    // Two words without an option are both kept as arguments, and no word at all leaves the list
    // empty.
    EXPECT_EQ(parse({"a.ki", "b.ki"}).arguments.size(), 2u);
    EXPECT_TRUE(parse({}).arguments.empty());
}

TEST(Options, EachOptionAndItsShortForm) {
    struct Row {
        std::vector<const char*> words;
        Action action;
    };
    // An unknown option refuses the whole command line, even after a valid one. Between two valid
    // actions the first written wins, so "--version --help" shows the version.
    const Row rows[] = {
        {{"--help"}, Action::help},        {{"-h"}, Action::help},
        {{"--version"}, Action::version},  {{"-V"}, Action::version},
        {{"--aide"}, Action::aide},        {{"--inconnue"}, Action::refuse},
        {{"--help", "--inconnue"}, Action::refuse},
        {{"--version", "--help"}, Action::version},
    };
    for (const Row& row : rows) EXPECT_EQ(parse(row.words).action, row.action) << row.words[0];

    // Options that only set a flag are taken out of the words, which leaves the script alone in
    // arguments.
    Options options = parse({"--rapide", "--sans-couleur", "script.ki"});
    EXPECT_TRUE(options.fast);
    EXPECT_TRUE(options.no_color);
    EXPECT_EQ(options.arguments, std::vector<std::string>{"script.ki"});
    EXPECT_EQ(parse({"--aide", "ki.console"}).aide_topic, "ki.console");
    // With several unknown options, refused names the first one.
    EXPECT_EQ(parse({"--x", "--y"}).refused, "--x");
    // After "--" every word is an argument, a script named like an option included.
    EXPECT_EQ(parse({"--", "--rapide.ki"}).arguments, std::vector<std::string>{"--rapide.ki"});
}

TEST(Options, ExplanationsFollowTheLastOfTheirTwoOptions) {
    // automatic means that neither option was given, which differs from an explicit off.
    EXPECT_EQ(parse({"script.ki"}).explain, Explain::automatic);
    EXPECT_EQ(parse({"--expliquer", "script.ki"}).explain, Explain::on);
    EXPECT_EQ(parse({"--sans-explications"}).explain, Explain::off);
    EXPECT_EQ(parse({"--sans-explications", "--expliquer"}).explain, Explain::on);
    EXPECT_EQ(parse({"--expliquer", "--sans-explications"}).explain, Explain::off);
    EXPECT_EQ(parse({"--expliquer", "a.ki"}).arguments, std::vector<std::string>{"a.ki"});
}

// An empty value counts the same as a variable that is not set.
TEST(Options, NoColorCountsOnlyWhenNotEmpty) {
    EXPECT_TRUE(parse({}, "1").no_color);
    EXPECT_FALSE(parse({}, "").no_color);
    EXPECT_FALSE(parse({}, nullptr).no_color);
}

// The names are not in alphabetical order, while the matches expected below are: completion has to
// sort what it returns.
CompletionNames sample_names() {
    return {{"ki.console", "ki.color.console", "ki.math", "ki.math.cube", "ki.if"},
            {"kiv.salut", "kiv.package.bonjour"},
            {"prenom", "prix", "âge"}};
}

TEST(Completion, WhatEachPlaceOffers) {
    // The place of the cursor chooses the list: commands and functions outside parentheses,
    // variables inside them, nothing within an open quote or on an empty line. A complete name is
    // still offered, beside the longer ones it begins.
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
    // Right after the parenthesis the word is empty, so all three variables match.
    EXPECT_EQ(complete_at("ki.console(", sample_names()).matches.size(), 3u);
    // word_start is the byte offset where the word being completed begins: "ki.console(" takes
    // bytes 0 to 10, so "pr" starts at 11.
    EXPECT_EQ(complete_at("ki.console(pr", sample_names()).word_start, 11u);
}

TEST(Completion, CommonPrefixStopsBeforeAHalfCharacter) {
    EXPECT_EQ(common_prefix({"ki.math", "ki.math.cube"}), "ki.math");
    EXPECT_EQ(common_prefix({"prenom", "prix"}), "pr");
    // «é» is C3 A9 and «è» C3 A8: the shared C3 alone is no character.
    EXPECT_EQ(common_prefix({"cr\xC3\xA9", "cr\xC3\xA8"}), "cr");
    // An empty list has no first name to start from and must give an empty prefix.
    EXPECT_EQ(common_prefix({}), "");
}

// Ctrl-C pressed as a statement ends, before the prompt reads again: it stopped
// nothing, and the line typed next is read and runs in full.
TEST(PromptRead, CtrlCPendingFromTheLastStatementIsDropped) {
    // A pipe takes the place of standard input. The whole line, 12 bytes with its newline, is
    // written before anything reads, and closing the write end means that a further read meets the
    // end of input instead of waiting.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "ki.delai(1)\n", 12), 12);
    close(ends[1]);
    ASSERT_EQ(dup2(ends[0], STDIN_FILENO), 0);
    close(ends[0]);
    // The handler has to be in place before raise: with the default action, SIGINT would end the
    // test program.
    catch_interrupts();
    stop_statements_on_ctrl_c();
    prompt_open(false, {});
    // raise returns only once the handler has run, so the interrupt is surely pending when
    // prompt_read starts.
    raise(SIGINT);
    std::string line;
    testing::internal::CaptureStdout();
    PromptRead read = prompt_read("kivo> ", line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kivo> ");
    EXPECT_EQ(read, PromptRead::line);
    EXPECT_EQ(line, "ki.delai(1)");
    // The dropped interrupt must not come back later and stop the next statement.
    EXPECT_NO_THROW(pause_microseconds(1));
    prompt_close();
    // Gives Ctrl-C its default action again for the tests that follow.
    signal(SIGINT, SIG_DFL);
}

// Gives each test its own new directory. The history file does not exist until the test or a
// LineHistory creates it, so a test chooses what the session finds at its start.
class HistoryFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the path must be a writable array and
        // not a literal.
        char path[] = "/tmp/kivo_history_test_XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        dir_ = path;
        file_ = dir_ + "/.kivo_history";
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a link to a device
    // leaves the device alone.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads the file again from disk, to check what was really written and not what LineHistory
    // holds in memory. A missing file gives no lines.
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
    // The temporary stream closes at the end of this statement, so the line is on disk before
    // LineHistory opens the file.
    std::ofstream(file_) << "ki.math(1 + 1)\n";
    LineHistory history(file_);
    EXPECT_TRUE(history.add("ki.console('a')"));
    EXPECT_FALSE(history.add("ki.console('a')"));
    EXPECT_FALSE(history.add(""));
    // Only a repeat of the line just before is refused. This one is already in the file, but
    // another line came between, so it is kept a second time.
    EXPECT_TRUE(history.add("ki.math(1 + 1)"));
    std::vector<std::string> expected = {"ki.math(1 + 1)", "ki.console('a')", "ki.math(1 + 1)"};
    EXPECT_EQ(file_lines(), expected);
    EXPECT_EQ(LineHistory(file_).lines(), std::deque<std::string>(expected.begin(), expected.end()));
}

TEST_F(HistoryFile, CappedAtAThousandLines) {
    {
        // The inner block closes the stream, and so flushes it, before the history is loaded.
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
    // An empty path means a history in memory only. add still returns true, since it tells whether
    // the line was kept; saved tells whether it reached a file.
    LineHistory in_memory("");
    EXPECT_TRUE(in_memory.add("ki.math(2 + 2)"));
    EXPECT_EQ(in_memory.lines().size(), 1u);
    EXPECT_FALSE(in_memory.saved());

    // The parent folder does not exist, so the file cannot be created.
    LineHistory unwritable(dir_ + "/absent/.kivo_history");
    EXPECT_TRUE(unwritable.add("ki.math(2 + 2)"));
    EXPECT_FALSE(unwritable.saved());
    EXPECT_EQ(unwritable.lines().size(), 1u);
}

// A FIFO (no writer, no reader) and a link to an endless device are neither read
// nor written: the session starts at once and remembers in memory.
TEST_F(HistoryFile, SpecialFilesAreNeitherReadNorWritten) {
    // Opening a FIFO to read normally waits for a writer, so a mistake here would show as a test
    // that hangs.
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    LineHistory fifo(file_);
    EXPECT_TRUE(fifo.lines().empty());
    EXPECT_TRUE(fifo.add("ki.math(2 + 2)"));
    EXPECT_FALSE(fifo.saved());
    // The name must be free before the link is created, or create_symlink throws.
    std::filesystem::remove(file_);

    std::filesystem::create_symlink("/dev/zero", file_);
    LineHistory zero(file_);
    EXPECT_TRUE(zero.lines().empty());
    EXPECT_FALSE(zero.saved());
}

TEST_F(HistoryFile, CreatedForItsOwnerOnly) {
    // A umask of 022 would let a file created with mode 0666 be read by everyone, so 0600 has to
    // come from the history itself. The umask belongs to the whole process and is put back at
    // once.
    mode_t previous = umask(022);
    LineHistory history(file_);
    history.add("ki.math(2 + 2)");
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Each session appends its own lines; the one that trims keeps the other's too.
TEST_F(HistoryFile, TwoSessionsKeepEachOthersLines) {
    {
        std::ofstream out(file_);
        // The file starts full, so each added line must push out the oldest.
        for (std::size_t i = 0; i < LineHistory::CAPACITY; ++i) out << "ligne " << i << "\n";
    }
    LineHistory first(file_);
    // Both sessions load before either adds, so second does not have first's line in memory.
    // Writing back only its own list would lose that line.
    LineHistory second(file_);
    first.add("de la première");
    second.add("de la seconde");
    std::vector<std::string> lines = file_lines();
    ASSERT_EQ(lines.size(), LineHistory::CAPACITY);
    EXPECT_EQ(lines[lines.size() - 2], "de la première");
    EXPECT_EQ(lines.back(), "de la seconde");
}

TEST_F(HistoryFile, OverlongLinesAreSkipped) {
    // One byte over LONGEST_LINE drops the whole line instead of cutting it; exactly LONGEST_LINE
    // is kept, and reading goes on with the lines after.
    std::ofstream(file_) << std::string(LineHistory::LONGEST_LINE + 1, 'x') << "\n"
                         << std::string(LineHistory::LONGEST_LINE, 'y') << "\nki.math(1 + 1)\n";
    LineHistory history(file_);
    std::deque<std::string> expected = {std::string(LineHistory::LONGEST_LINE, 'y'), "ki.math(1 + 1)"};
    EXPECT_EQ(history.lines(), expected);
}

TEST(HistoryPath, FollowsHome) {
    const char* saved = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. saved is then only
    // compared with null, to tell an unset HOME from an empty one.
    std::string kept = saved != nullptr ? saved : "";
    setenv("HOME", "/maison", 1);
    EXPECT_EQ(default_history_path(), "/maison/.kivo_history");
    setenv("HOME", "", 1);
    EXPECT_EQ(default_history_path(), "");
    // A relative HOME would put the history in whatever folder the prompt starts in.
    setenv("HOME", "maison", 1);
    EXPECT_EQ(default_history_path(), "");
    unsetenv("HOME");
    EXPECT_EQ(default_history_path(), "");
    if (saved != nullptr) setenv("HOME", kept.c_str(), 1);
}

}  // namespace
