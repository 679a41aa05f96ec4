// Runs one black-box case file against the built interpreter.
//
// A case file is a sequence of sections, each opened by a line "=== <kind> [name]":
//   script        the script run in file mode (saved as script.ki)
//   args          one line of command-line arguments, split at blanks (replaces script.ki)
//   env           lines NAME=VALUE set in the interpreter's environment
//   stdin         standard input (default: empty), a file; "stdin pipe": through a pipe
//   stdout        expected standard output, byte for byte; a first line "<banner>"
//                 stands for the interactive banner
//   stderr        expected standard error, byte for byte (without it, standard error
//                 is the runner's own and is not compared)
//   status        expected exit status (default 0)
//   pause         expected total of all pauses in microseconds (default 0)
//   time          clock seconds seen by the interpreter (default 1700000000)
//   draws         the random draws, in order, separated by commas or blanks: what the
//                 interpreter's generator returns, whatever it was seeded with (default:
//                 the C library's generator, seeded from the clock)
//   clock-follows-pauses   the clock moves on by the pauses made so far (default: fixed)
//   pauses        expected pauses, one count per line, in order (besides their total)
//   file NAME     a file created in the working directory before the run
//   link NAME     a symbolic link created there, pointing at the section's first line
//   fifo NAME     a FIFO created there (nobody ever writes to it)
//   exists GLOB   a file that must exist afterwards; "absent GLOB" one that must not
//   contents NAME a file that must hold exactly the section's bytes afterwards
// Text before the first section is a comment. In every section "\e" is the escape
// character, "\xHH" a byte, and "\c" at the end of the section drops its final newline.
// Without script and args the interpreter starts in interactive mode.
//
// A fourth argument is an option put before the case's arguments, to show that it
// changes neither standard output nor the status (kivo --verifier, which takes every
// word after it as a file, runs without it): standard error is then discarded.
#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sections.h"

namespace {

bool write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
    return static_cast<bool>(out);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(const std::string& raw) {
    std::string body = raw;
    if (body.size() >= 3 && body.compare(body.size() - 3, 3, "\\c\n") == 0) {
        body.erase(body.size() - 3);
    } else if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\\c") == 0) {
        body.erase(body.size() - 2);
    }
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) {
            if (body[i + 1] == 'e') {
                out.push_back('\033');
                ++i;
                continue;
            }
            if (body[i + 1] == 'x' && i + 3 < body.size() && hex_digit(body[i + 2]) >= 0 &&
                hex_digit(body[i + 3]) >= 0) {
                out.push_back(static_cast<char>(hex_digit(body[i + 2]) * 16 + hex_digit(body[i + 3])));
                i += 3;
                continue;
            }
        }
        out.push_back(body[i]);
    }
    return out;
}

// Shows control bytes so that a mismatch can be read.
std::string visible(const std::string& s) {
    std::string out;
    for (char byte : s) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\033') {
            out += "\\e";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 32 && c != '\n' && c != '\t') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out.push_back(byte);
        }
    }
    return out;
}

void report_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    std::cerr << "standard output differs at byte " << at << "\n";
    std::cerr << "--- expected (from the differing line)\n" << visible(expected.substr(line_start, 1500)) << "\n";
    std::cerr << "--- actual (from the differing line)\n" << visible(actual.substr(line_start, 1500)) << "\n";
}

bool glob_matches(const std::string& pattern) {
    glob_t found;
    int result = glob(pattern.c_str(), 0, nullptr, &found);
    bool any = result == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

std::string trimmed(const std::string& s) {
    std::size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    std::size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: case_runner KIVO PRELOAD CASE [OPTION]\n";
        return 2;
    }
    std::string kivo = argv[1];
    std::string preload = argv[2];
    std::string case_path = argv[3];
    std::string banner_path = std::string(argv[0]).substr(0, std::string(argv[0]).rfind('/') + 1) + "banner.txt";

    std::vector<Section> sections = parse_sections(read_file(case_path));
    std::string script, stdin_data, expected, expected_error, time_text = "1700000000", draws_text;
    bool has_script = false, has_args = false, clock_follows_pauses = false, check_error = false;
    bool check_pause_list = false;
    bool stdin_pipe = false;
    std::vector<unsigned long long> expected_pause_list;
    std::vector<std::string> args;
    int expected_status = 0;
    unsigned long long expected_pause = 0;
    std::vector<Section> files, links, fifos, checks, contents;
    std::vector<std::string> environment;
    for (const Section& section : sections) {
        if (section.kind == "script") {
            script = decode(section.body);
            has_script = true;
        } else if (section.kind == "args") {
            has_args = true;
            std::istringstream words(section.body);
            std::string word;
            while (words >> word) args.push_back(word);
        } else if (section.kind == "env") {
            add_lines(section.body, environment);
        } else if (section.kind == "stdin") {
            stdin_data = decode(section.body);
            stdin_pipe = section.name == "pipe";
        } else if (section.kind == "stdout") {
            expected = decode(section.body);
            if (expected.rfind("<banner>\n", 0) == 0) expected = read_file(banner_path) + expected.substr(9);
        } else if (section.kind == "stderr") {
            expected_error = decode(section.body);
            check_error = true;
        } else if (section.kind == "status") {
            expected_status = std::atoi(trimmed(section.body).c_str());
        } else if (section.kind == "pause") {
            expected_pause = std::strtoull(trimmed(section.body).c_str(), nullptr, 10);
        } else if (section.kind == "clock-follows-pauses") {
            clock_follows_pauses = true;
        } else if (section.kind == "pauses") {
            check_pause_list = true;
            std::istringstream counts(section.body);
            unsigned long long one;
            while (counts >> one) expected_pause_list.push_back(one);
        } else if (section.kind == "time") {
            time_text = trimmed(section.body);
        } else if (section.kind == "draws") {
            draws_text = trimmed(section.body);
            for (char& c : draws_text) {
                if (c == ' ' || c == '\n' || c == '\t') c = ',';
            }
        } else if (section.kind == "file") {
            files.push_back(section);
        } else if (section.kind == "link") {
            links.push_back(section);
        } else if (section.kind == "fifo") {
            fifos.push_back(section);
        } else if (section.kind == "exists" || section.kind == "absent") {
            checks.push_back(section);
        } else if (section.kind == "contents") {
            contents.push_back(section);
        } else {
            std::cerr << "unknown section: " << section.kind << "\n";
            return 2;
        }
    }

    char dir_template[] = "/tmp/kivo_case_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    std::string dir = dir_template;
    for (const Section& file : files) {
        std::filesystem::path path = dir + "/" + file.name;
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), decode(file.body));
    }
    for (const Section& link : links) {
        if (symlink(trimmed(decode(link.body)).c_str(), (dir + "/" + link.name).c_str()) != 0) {
            std::perror(link.name.c_str());
            return 2;
        }
    }
    for (const Section& fifo : fifos) {
        if (mkfifo((dir + "/" + fifo.name).c_str(), 0600) != 0) {
            std::perror(fifo.name.c_str());
            return 2;
        }
    }
    if (has_script) write_file(dir + "/script.ki", script);
    if (!has_args && has_script) args.push_back("script.ki");
    const bool added_option = argc == 5 && (args.empty() || args.front() != "--verifier");
    if (added_option) args.insert(args.begin(), argv[4]);
    if (added_option) check_error = false;
    write_file(dir + "/.stdin", stdin_data);
    std::string out_path = dir + "/.stdout";
    std::string error_path = dir + "/.stderr";
    std::string pause_path = dir + "/.pauses";

    int pipe_ends[2] = {-1, -1};
    if (stdin_pipe && pipe(pipe_ends) != 0) {
        std::perror("pipe");
        return 2;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::FILE* in = std::freopen(".stdin", "r", stdin);
        if (stdin_pipe) {
            if (dup2(pipe_ends[0], STDIN_FILENO) < 0) _exit(126);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
        }
        std::FILE* out = std::freopen(".stdout", "w", stdout);
        if (in == nullptr || out == nullptr) _exit(126);
        if ((check_error || added_option) && std::freopen(added_option ? "/dev/null" : ".stderr", "w", stderr) == nullptr)
            _exit(126);
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv("KIVO_TEST_TIME", time_text.c_str(), 1);
        if (draws_text.empty()) unsetenv("KIVO_TEST_DRAWS");
        else setenv("KIVO_TEST_DRAWS", draws_text.c_str(), 1);
        setenv("KIVO_TEST_PAUSE_LOG", pause_path.c_str(), 1);
        if (clock_follows_pauses) setenv("KIVO_TEST_CLOCK_FOLLOWS_PAUSES", "1", 1);
        // The cases expect colours: a NO_COLOR of the person running them must not leak in.
        unsetenv("NO_COLOR");
        for (std::string& assignment : environment) putenv(assignment.data());
        // The sanitizer runtime accepts the preloaded clock ahead of it.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0:abort_on_error=0:exitcode=99", 1);
        setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=98", 1);
        std::vector<char*> argv_child;
        argv_child.push_back(const_cast<char*>(kivo.c_str()));
        for (std::string& arg : args) argv_child.push_back(arg.data());
        argv_child.push_back(nullptr);
        execv(kivo.c_str(), argv_child.data());
        _exit(127);
    }
    if (stdin_pipe) {
        // Written whole before waiting: the cases' input is far below a pipe's capacity,
        // and an interpreter that stops early only makes the writes fail.
        close(pipe_ends[0]);
        std::signal(SIGPIPE, SIG_IGN);
        std::size_t written = 0;
        while (written < stdin_data.size()) {
            ssize_t n = write(pipe_ends[1], stdin_data.data() + written, stdin_data.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        close(pipe_ends[1]);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);

    bool ok = true;
    std::string actual = read_file(out_path);
    if (actual != expected) {
        report_difference(expected, actual);
        ok = false;
    }
    if (check_error && read_file(error_path) != expected_error) {
        std::cerr << "standard error differs\n--- expected\n" << visible(expected_error) << "\n--- actual\n"
                  << visible(read_file(error_path)) << "\n";
        ok = false;
    }
    if (status != expected_status) {
        std::cerr << "exit status " << status << ", expected " << expected_status << "\n";
        ok = false;
    }
    unsigned long long total_pause = 0;
    std::vector<unsigned long long> pause_list;
    {
        std::istringstream pauses(read_file(pause_path));
        unsigned long long one;
        while (pauses >> one) {
            total_pause += one;
            pause_list.push_back(one);
        }
    }
    if (check_pause_list && pause_list != expected_pause_list) {
        std::cerr << "pauses in order:";
        for (unsigned long long one : pause_list) std::cerr << " " << one;
        std::cerr << "\nexpected:";
        for (unsigned long long one : expected_pause_list) std::cerr << " " << one;
        std::cerr << "\n";
        ok = false;
    }
    if (total_pause != expected_pause) {
        std::cerr << "total pause " << total_pause << " us, expected " << expected_pause << " us\n";
        ok = false;
    }
    for (const Section& check : checks) {
        bool present = glob_matches(dir + "/" + check.name);
        if (present != (check.kind == "exists")) {
            std::cerr << check.name << (present ? " exists" : " is missing") << " after the run\n";
            ok = false;
        }
    }
    for (const Section& check : contents) {
        std::string path = dir + "/" + check.name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            std::cerr << check.name << " is no longer a regular file after the run\n";
            ok = false;
        } else if (read_file(path) != decode(check.body)) {
            std::cerr << check.name << " holds, after the run:\n" << visible(read_file(path)) << "\n";
            ok = false;
        }
    }
    if (ok) {
        std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) std::cerr << "could not remove " << dir << "\n";
    } else {
        std::cerr << "work directory kept: " << dir << "\n";
    }
    return ok ? 0 : 1;
}
