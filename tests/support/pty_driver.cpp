// Runs one terminal session file against the built interpreter, inside a
// pseudo-terminal, as a person at a keyboard would.
//
// A session file is a sequence of sections, each opened by a line "=== <kind> [name]":
//   args          one line of command-line arguments, split at blanks
//   env           lines NAME=VALUE added to the environment (HOME is a fresh directory,
//                 also the working directory; TERM is xterm; NO_COLOR is unset)
//   editing       the session needs a build with line editing (skipped otherwise)
//   file NAME     a file created in the home directory before the start
//   file-after NAME  the exact content that file must have once the session is over
//   steps         one step a line:
//                   send TEXT     types TEXT
//                   expect TEXT   waits until the output not yet matched holds TEXT
//                   pause MS      waits that long
//                   exit STATUS   waits for the end and checks the exit status
//                   ends TEXT     the whole output ends with TEXT (after exit)
//                   never TEXT    the whole output does not hold TEXT (after exit)
//                   within MS     the session has lasted less than that so far
//                   absent NAME   no such file in the home directory
// Text before the first section is a comment. In TEXT, "\r", "\n", "\t", "\e", "\\"
// and "\xHH" stand for those bytes; a trailing blank is written "\x20".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sections.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for the sanitizer build on a busy machine; a passing step takes far less.
constexpr int STEP_TIMEOUT_MS = 10000;
constexpr int SKIPPED = 77;

std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char next = text[++i];
        if (next == 'r') out.push_back('\r');
        else if (next == 'n') out.push_back('\n');
        else if (next == 't') out.push_back('\t');
        else if (next == 'e') out.push_back('\033');
        else if (next == 'x' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else out.push_back(next);
    }
    return out;
}

// Shows control bytes so that a transcript can be read.
std::string visible(const std::string& s) {
    std::string out;
    for (char byte : s) {
        unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\033') out += "\\e";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n\n";
        else if (c < 32 || c == 127) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else out.push_back(byte);
    }
    return out;
}

class Session {
public:
    Session(int master, pid_t child) : master_(master), child_(child), start_(Clock::now()) {}

    // Reads what the interpreter wrote within `timeout_ms`; false once the terminal closed.
    bool pump(int timeout_ms) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0) return true;
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    bool expect(const std::string& text) {
        auto deadline = Clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
        while (true) {
            std::size_t at = output_.find(text, matched_);
            if (at != std::string::npos) {
                matched_ = at + text.size();
                return true;
            }
            if (Clock::now() > deadline || !pump(50)) return fail("expected " + visible(text));
        }
    }

    void send(const std::string& text) {
        std::size_t sent = 0;
        while (sent < text.size()) {
            ssize_t wrote = write(master_, text.data() + sent, text.size() - sent);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            sent += static_cast<std::size_t>(wrote);
        }
    }

    void pause(int ms) {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) pump(10);
    }

    bool wait_exit(int expected) {
        auto deadline = Clock::now() + std::chrono::milliseconds(STEP_TIMEOUT_MS);
        int status = 0;
        while (true) {
            pid_t done = waitpid(child_, &status, WNOHANG);
            if (done == child_) break;
            if (Clock::now() > deadline) return fail("the interpreter did not end");
            pump(20);
        }
        child_ = -1;
        // What the interpreter wrote last is still in the terminal.
        while (pump(50)) {
        }
        int actual = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (actual != expected) return fail("exit status " + std::to_string(actual));
        return true;
    }

    bool ends(const std::string& text) {
        if (output_.size() >= text.size() && output_.compare(output_.size() - text.size(), text.size(), text) == 0)
            return true;
        return fail("the output does not end with " + visible(text));
    }

    bool never(const std::string& text) {
        if (output_.find(text) == std::string::npos) return true;
        return fail("the output holds " + visible(text));
    }

    bool within(int ms) {
        auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
        if (lasted < ms) return true;
        return fail("the session lasted " + std::to_string(lasted) + " ms");
    }

    void stop() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        close(master_);
    }

private:
    bool fail(const std::string& what) {
        std::cerr << what << "\n--- output (matched up to byte " << matched_ << ")\n" << visible(output_) << "\n";
        return false;
    }

    int master_;
    pid_t child_;
    Clock::time_point start_;
    std::string output_;
    std::size_t matched_ = 0;
};

bool run_step(Session& session, const std::string& home, const std::string& line) {
    std::size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string argument = space == std::string::npos ? "" : decode(line.substr(space + 1));
    if (verb == "send") {
        session.send(argument);
        return true;
    }
    if (verb == "expect") return session.expect(argument);
    if (verb == "pause") {
        session.pause(std::atoi(argument.c_str()));
        return true;
    }
    if (verb == "exit") return session.wait_exit(std::atoi(argument.c_str()));
    if (verb == "ends") return session.ends(argument);
    if (verb == "never") return session.never(argument);
    if (verb == "within") return session.within(std::atoi(argument.c_str()));
    if (verb == "absent") {
        if (!std::filesystem::exists(home + "/" + argument)) return true;
        std::cerr << argument << " exists\n";
        return false;
    }
    std::cerr << "unknown step: " << line << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pty_driver KIVO EDITING(0|1) SESSION\n";
        return 2;
    }
    // The interpreter starts in the home directory: a relative path would no longer hold.
    std::string kivo = std::filesystem::absolute(argv[1]).string();
    bool build_edits = std::strcmp(argv[2], "1") == 0;
    std::vector<Section> sections = parse_sections(read_file(argv[3]));

    char dir_template[] = "/tmp/kivo_pty_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    std::string home = dir_template;
    std::vector<std::string> args, env, steps;
    std::vector<Section> checks;
    for (const Section& section : sections) {
        std::istringstream lines(section.body);
        std::string line;
        if (section.kind == "editing") {
            if (!build_edits) {
                std::cout << "skipped: this build reads plain lines\n";
                std::filesystem::remove_all(home);
                return SKIPPED;
            }
        } else if (section.kind == "args") {
            while (lines >> line) args.push_back(line);
        } else if (section.kind == "env") {
            add_lines(section.body, env);
        } else if (section.kind == "steps") {
            add_lines(section.body, steps);
        } else if (section.kind == "file") {
            std::ofstream(home + "/" + section.name, std::ios::binary) << decode(section.body);
        } else if (section.kind == "file-after") {
            checks.push_back(section);
        } else {
            std::cerr << "unknown section: " << section.kind << "\n";
            return 2;
        }
    }

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    std::fflush(nullptr);
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (child == 0) {
        if (chdir(home.c_str()) != 0) _exit(126);
        setenv("HOME", home.c_str(), 1);
        setenv("TERM", "xterm", 1);
        unsetenv("NO_COLOR");
        setenv("ASAN_OPTIONS", "abort_on_error=0:exitcode=99", 1);
        setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=98", 1);
        for (std::string& assignment : env) putenv(assignment.data());
        std::vector<char*> child_argv;
        child_argv.push_back(kivo.data());
        for (std::string& arg : args) child_argv.push_back(arg.data());
        child_argv.push_back(nullptr);
        execv(kivo.c_str(), child_argv.data());
        _exit(127);
    }

    Session session(master, child);
    bool ok = true;
    for (const std::string& step : steps) {
        if (!run_step(session, home, step)) {
            std::cerr << "step failed: " << step << "\n";
            ok = false;
            break;
        }
    }
    session.stop();
    for (const Section& check : checks) {
        std::string actual = read_file(home + "/" + check.name);
        std::string expected = decode(check.body);
        if (actual != expected) {
            std::cerr << check.name << " holds\n" << visible(actual) << "\nexpected\n" << visible(expected) << "\n";
            ok = false;
        }
    }
    if (ok) std::filesystem::remove_all(home);
    else std::cerr << "home kept: " << home << "\n";
    return ok ? 0 : 1;
}
