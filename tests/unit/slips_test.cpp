// The table of beginners' slips (tests/slips/slips.txt, its format in its header): each
// slip is explained at its line by the checker, the language server and the run, with
// a word of its cause; and the advice, followed to the letter, gives a script that gets
// no finding, runs without an error and is explained nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/checker.h"
#include "lsp/analysis.h"
#include "test_state.h"

extern char** environ;

namespace {

// One wrong line of a script and what must be said of it; read_table fills it key by key.
struct Slip {
    std::size_t line = 0;  // 1-based, in the script with its slips
    std::string cause;
    std::vector<std::string> fix;
    // Kept apart from fix: a bare "fix:" sets it and leaves fix empty, which means that the line
    // is to be deleted.
    bool has_fix = false;
    // When set, the message must contain this text instead of the lines of fix.
    std::string says;
};

struct Entry {
    std::string title;
    std::vector<std::string> lines;
    std::vector<Slip> slips;
    std::string input;

    // The script with the slips, or with each slip replaced by its fix.
    std::string script(bool fixed) const {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Slip lines count from 1 and i from 0, hence i + 1.
            const Slip* slip = nullptr;
            for (const Slip& s : slips) {
                if (s.line == i + 1) slip = &s;
            }
            if (fixed && slip != nullptr) {
                for (const std::string& line : slip->fix) text += line + "\n";
            } else {
                text += lines[i] + "\n";
            }
        }
        return text;
    }
    // Also true of an entry without slips, which is then run as it stands.
    bool all_fixed() const {
        for (const Slip& slip : slips) {
            if (!slip.has_fix) return false;
        }
        return true;
    }
};

// "\xHH" is the byte HH.
std::string bytes(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Two characters must follow the \x, so a line ending in "\x4" keeps it as written. The i
        // += 3 and the loop's own step pass the four characters of an escape.
        if (line.compare(i, 2, "\\x") == 0 && i + 3 < line.size()) {
            text += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += line[i];
        }
    }
    return text;
}

std::vector<Entry> read_table() {
    // The table is found from the path of this source, so the source tree must be there when the
    // test runs.
    std::string path = std::string(__FILE__);
    path = path.substr(0, path.rfind("/unit/")) + "/slips/slips.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<Entry> entries;
    std::string line;
    // On a match the key and one space are cut from line, so further indentation belongs to the
    // value. Without a match line is left whole, which lets the chain below try key after key.
    auto value = [&line](const char* key) {
        std::string prefix = key;
        if (line.compare(0, prefix.size(), prefix) != 0) return false;
        line = line.substr(prefix.size());
        if (!line.empty() && line.front() == ' ') line.erase(0, 1);
        return true;
    };
    while (std::getline(in, line)) {
        // An empty line of the table is skipped, so an empty script line is written as a bare
        // "in:".
        if (line.empty() || line[0] == '#') continue;
        line = bytes(line);
        if (value("==")) {
            entries.push_back({line, {}, {}, {}});
            continue;
        }
        // Content before the first "==" title fails the test and is passed over, as entries.back()
        // needs an entry.
        EXPECT_FALSE(entries.empty()) << line;
        if (entries.empty()) continue;
        Entry& entry = entries.back();
        if (value("in:")) {
            entry.lines.push_back(line);
        } else if (value("slip:")) {
            entry.lines.push_back(line);
            entry.slips.push_back({entry.lines.size(), "", {}, false, ""});
        } else if (value("stdin:")) {
            entry.input += line + "\n";
        } else if (!entry.slips.empty() && value("cause:")) {
            // The key belongs to the latest slip. Before any slip, the test on slips stops value()
            // from cutting the line, and the last branch reports it whole.
            entry.slips.back().cause = line;
        } else if (!entry.slips.empty() && value("fix:")) {
            entry.slips.back().has_fix = true;
            if (!line.empty()) entry.slips.back().fix.push_back(line);
        } else if (!entry.slips.empty() && value("says:")) {
            entry.slips.back().says = line;
        } else {
            ADD_FAILURE() << entry.title << ": line not understood: " << line;
        }
    }
    return entries;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Run {
    // Stays -1 when the program can't be started, and is -1 again when a signal ends it, so
    // neither passes for an exit with 0.
    int status = -1;
    std::string out;
    std::string err;
};

// kivo --expliquer script.ki in a folder of its own, the entry's input on standard input.
Run run_kivo(const std::string& folder, const std::string& script, const std::string& input) {
    // Each temporary stream is closed at the end of its statement, so both files are complete
    // before the child starts.
    std::ofstream(folder + "/script.ki", std::ios::binary) << script;
    std::ofstream(folder + "/stdin.txt", std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (folder + "/stdin.txt").c_str(), O_RDONLY, 0);
    // The entries of a test share the folder: O_TRUNC keeps the end of a longer earlier output
    // from staying in the file.
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string script_path = folder + "/script.ki";
    // The script is named as a learner names it, from its folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {const_cast<char*>(KIVO_BINARY), const_cast<char*>("--expliquer"), const_cast<char*>("--rapide"),
                    const_cast<char*>("--sans-couleur"), const_cast<char*>("script.ki"), nullptr};
    Run run;
    pid_t child = 0;
    if (posix_spawn(&child, KIVO_BINARY, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // The output files are read only after this wait, once the child has finished writing.
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = contents(folder + "/out.txt");
    run.err = contents(folder + "/err.txt");
    return run;
}

// The messages said at a line: the checker's and the server's findings, the run's 💡.
std::vector<std::string> at_line(const std::vector<std::pair<std::size_t, std::string>>& said, std::size_t line) {
    std::vector<std::string> messages;
    for (const auto& [where, message] : said) {
        if (where == line) messages.push_back(message);
    }
    return messages;
}

// A single message must hold both the cause and the advice; finding them in two messages doesn't
// count.
bool explains(const std::vector<std::string>& messages, const Slip& slip) {
    for (const std::string& message : messages) {
        bool advice = true;
        if (!slip.says.empty()) advice = message.find(slip.says) != std::string::npos;
        else {
            // Every line of the fix must appear in the message. With no lines, advice stays true
            // and the cause alone decides.
            for (const std::string& fix : slip.fix) advice = advice && message.find(fix) != std::string::npos;
        }
        if (advice && message.find(slip.cause) != std::string::npos) return true;
    }
    return false;
}

// What each of the three said, as pairs of line and message, and the raw result of the run.
struct Said {
    std::vector<std::pair<std::size_t, std::string>> checker, server, run;
    Run process;
};

Said everything_said(const State& state, const std::string& folder, const std::string& script, const std::string& input) {
    Said said;
    check_source(state, "script.ki", script, disk_reader(),
                 [&](const Finding& finding) { said.checker.emplace_back(finding.line, finding.message); });
    lsp::Analysis analysis = lsp::analyse(state, folder + "/script.ki", script, folder,
                                          [](const std::string&) { return std::optional<std::string>(); });
    // The line is kept unshifted and later compared with Slip::line, so it has to count from 1
    // here.
    for (const lsp::Diagnostic& diagnostic : analysis.diagnostics) said.server.emplace_back(diagnostic.line, diagnostic.message);
    said.process = run_kivo(folder, script, input);
    std::istringstream lines(said.process.err);
    std::string line;
    const std::string prefix = "💡 script.ki:";
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        // In "💡 script.ki:3: text", the search starts after the prefix and finds the colon behind
        // the 3; the number lies before it and the message two characters after.
        std::size_t colon = line.find(": ", prefix.size());
        if (colon == std::string::npos) continue;
        said.run.emplace_back(std::stoul(line.substr(prefix.size(), colon - prefix.size())), line.substr(colon + 2));
    }
    return said;
}

// Each test has a temporary folder of its own, whose files are rewritten for each entry.
class Slips : public testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char pattern[] = "/tmp/kivo_slips_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the files go first; unlink's failure on one that
        // was never made is ignored.
        for (const char* name : {"script.ki", "stdin.txt", "out.txt", "err.txt"}) unlink((folder_ + "/" + name).c_str());
        rmdir(folder_.c_str());
    }
    std::string folder_;
};

TEST_F(Slips, EachIsExplainedAtItsLineWithItsCause) {
    auto state = fresh_state();
    std::vector<Entry> entries = read_table();
    // Without this, a table with no entries would pass with nothing checked.
    ASSERT_FALSE(entries.empty());
    for (const Entry& entry : entries) {
        if (entry.slips.empty()) continue;
        Said said = everything_said(*state, folder_, entry.script(false), entry.input);
        for (const Slip& slip : entry.slips) {
            // The three are checked separately, so an explanation from one can't hide the silence
            // of another.
            EXPECT_TRUE(explains(at_line(said.checker, slip.line), slip)) << entry.title << " (checker)\n" << entry.script(false);
            EXPECT_TRUE(explains(at_line(said.server, slip.line), slip)) << entry.title << " (language server)";
            EXPECT_TRUE(explains(at_line(said.run, slip.line), slip)) << entry.title << " (run)\n" << said.process.err;
        }
    }
}

TEST_F(Slips, TheAdviceFollowedToTheLetterWorks) {
    auto state = fresh_state();
    for (const Entry& entry : read_table()) {
        // If one slip has no fix, the script would still hold it and silence couldn't be expected.
        if (!entry.all_fixed()) continue;
        std::string script = entry.script(!entry.slips.empty());
        Said said = everything_said(*state, folder_, script, entry.input);
        // The message after << is evaluated only when the check fails, so front() is called only
        // on a list that has a finding.
        EXPECT_TRUE(said.checker.empty()) << entry.title << ": " << said.checker.front().second << "\n" << script;
        EXPECT_TRUE(said.server.empty()) << entry.title;
        EXPECT_EQ(said.process.status, 0) << entry.title;
        // Looked for besides the status, so an ERREUR printed by a run that exits with 0 fails
        // too.
        EXPECT_EQ(said.process.out.find("ERREUR"), std::string::npos) << entry.title << "\n" << said.process.out;
        // The whole error output must be empty, not just free of 💡 lines.
        EXPECT_EQ(said.process.err, "") << entry.title << "\n" << script;
    }
}

}  // namespace
