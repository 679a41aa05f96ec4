#include "exercise/sandbox.h"

// The browser build has no processes: there, the page runs the tests itself.
#ifdef __EMSCRIPTEN__

void adopt_orphans() {}

std::string interpreter_path(const char*) {
    return std::string();
}

RunResult run_test(const std::string&, const std::string&, const Exercise&, const ExerciseTest&, const RunLimits&) {
    return RunResult{};
}

#else

#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/platform.h"

extern char** environ;

namespace {

// How often a waiting run looks at the clock and at a stop request.
constexpr int POLL_MILLISECONDS = 50;

int remove_entry(const char* path, const struct stat*, int, FTW*) {
    remove(path);
    return 0;
}

// Depth first and without following links: a link planted in the folder is removed, not
// what it points at.
void remove_tree(const std::string& path) {
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool write_new_file(const std::string& path, const std::string& contents) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < contents.size()) {
        ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return close(fd) == 0;
}

// The keyboard lines as a file that is already unlinked: the script cannot find it by
// name, and it goes with its descriptor.
int input_descriptor(const std::string& folder, const std::string& input) {
    std::string path = folder + "/.entree";
    if (!write_new_file(path, input)) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    unlink(path.c_str());
    return fd;
}

// A private folder that removes itself, and all in it, when it goes.
struct Folder {
    std::string path;
    Folder() {
        // A relative TMPDIR would put the folder in the working directory.
        const char* tmpdir = std::getenv("TMPDIR");
        std::string pattern = std::string(tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp") + "/kivo_exercice_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path = buffer.data();
    }
    ~Folder() {
        if (!path.empty()) remove_tree(path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

RunResult failure(const std::string& what) {
    RunResult result;
    result.end = RunEnd::not_started;
    char text[256];
    result.detail = what + " : " + strerror_r(errno, text, sizeof text);
    return result;
}

struct Descriptors {
    int input = -1;
    int read_end = -1;
    int write_end = -1;
    ~Descriptors() {
        for (int fd : {input, read_end, write_end}) {
            if (fd >= 0) close(fd);
        }
    }
};

// Where a run's explanations go: a hidden name no `=== fichier` may take.
constexpr const char* EXPLANATIONS_NAME = ".kivo_explications";

pid_t spawn(const std::string& interpreter, const std::string& folder, const std::vector<std::string>& words,
            const Descriptors& fds, bool explain, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds.input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds.write_end, STDOUT_FILENO);
    std::string explanations = folder + "/" + EXPLANATIONS_NAME;
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, explain ? explanations.c_str() : "/dev/null",
                                     explain ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own group, so that the limit ends whatever it started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(interpreter.c_str()));
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // TMPDIR is the folder itself: what the run makes there (inline C) goes with it,
    // even when the run is stopped before its own clean-ups.
    std::string tmpdir = "TMPDIR=" + folder;
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0) environment.push_back(*variable);
    }
    environment.push_back(tmpdir.data());
    environment.push_back(nullptr);
    pid_t child = -1;
    error = posix_spawn(&child, interpreter.c_str(), &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

// True once the child has ended, without reaping it: its group id stays reserved, so
// that the group can still be killed safely.
bool has_ended(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

}  // namespace

void adopt_orphans() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::string interpreter_path(const char* argv0) {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
    if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr && realpath(argv0, buffer) != nullptr) return buffer;
    return std::string();
}

RunResult run_test(const std::string& interpreter, const std::string& script, const Exercise& exercise,
                   const ExerciseTest& test, const RunLimits& limits) {
    Folder folder;
    if (folder.path.empty()) return failure("impossible de créer un dossier temporaire");
    if (!write_new_file(folder.path + "/" + SCRIPT_COPY_NAME, script)) return failure("impossible de copier le script");
    for (const ExerciseFile& file : exercise.files) {
        if (!write_new_file(folder.path + "/" + file.name, file.contents)) return failure("impossible d'écrire " + file.name);
    }
    Descriptors fds;
    fds.input = input_descriptor(folder.path, test.input);
    if (fds.input < 0) return failure("impossible d'écrire l'entrée du test");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return failure("impossible de créer un tube");
    fds.read_end = ends[0];
    fds.write_end = ends[1];

    std::vector<std::string> words = {"--sans-couleur", "--rapide"};
    if (!limits.allow_c) words.emplace_back("--sans-c");
    if (limits.explain) words.emplace_back("--expliquer");
    if (test.clock_fixed) {
        words.emplace_back("--horloge");
        words.push_back(std::to_string(test.clock));
    }
    words.emplace_back(SCRIPT_COPY_NAME);
    int error = 0;
    pid_t child = spawn(interpreter, folder.path, words, fds, limits.explain, error);
    if (child < 0) {
        errno = error;
        return failure("impossible de lancer l'interpréteur");
    }
    // No core file from a crash, and no file bigger than the output cap (SIGXFSZ ends
    // the run): set at once, before the interpreter has read its first line.
    const rlimit no_core{0, 0};
    const rlimit file_size{limits.output_bytes, limits.output_bytes};
    prlimit(child, RLIMIT_CORE, &no_core, nullptr);
    prlimit(child, RLIMIT_FSIZE, &file_size, nullptr);
    // The time limit is this grader's watch: if the grader goes (SIGKILL, Ctrl-\), a C
    // program the run started would spin for ever. A CPU limit a second past it is
    // inherited by whatever the run starts, and ends it even then.
    const auto cpu_seconds = static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
    const rlimit cpu_time{cpu_seconds, cpu_seconds + 1};
    prlimit(child, RLIMIT_CPU, &cpu_time, nullptr);
    close(fds.write_end);
    fds.write_end = -1;

    RunResult result;
    result.end = RunEnd::exited;
    // The limit is the teacher's real time, not the script's clock (which --horloge fixes),
    // so it is read here and not through the seam; so are the waits below, which must
    // not act on a signal the way an interpreter's pause does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    bool open_output = true;
    char chunk[16384];
    while (true) {
        if (interrupt_requested() != 0) {
            result.end = RunEnd::interrupted;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.end = RunEnd::timed_out;
            break;
        }
        if (!open_output) {
            // Everything it printed is in; a child still running with its output closed
            // is waited for until the limit.
            if (has_ended(child)) break;
            usleep(POLL_MILLISECONDS * 1000 / 5);
            continue;
        }
        pollfd watched{fds.read_end, POLLIN, 0};
        int ready = poll(&watched, 1, POLL_MILLISECONDS);
        if (ready <= 0) continue;
        ssize_t got = read(fds.read_end, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            open_output = false;
            continue;
        }
        result.output.append(chunk, static_cast<std::size_t>(got));
        if (result.output.size() > limits.output_bytes) {
            result.output.resize(limits.output_bytes);
            result.end = RunEnd::too_talkative;
            break;
        }
    }
    // The whole group goes, whatever it left running (a C program, a compiler).
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Its own children came to us (see adopt_orphans) and are reaped here.
    while (waitpid(-child, nullptr, 0) > 0 || errno == EINTR) {
    }
    if (result.end == RunEnd::exited && WIFSIGNALED(status)) {
        result.end = RunEnd::crashed;
        result.signal = WTERMSIG(status);
    }
    if (limits.explain) {
        // Read without following a link the script may have put in its place.
        int explained = open((folder.path + "/" + EXPLANATIONS_NAME).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (explained >= 0) {
            char text[EXPLANATION_BYTES];
            ssize_t got = read(explained, text, sizeof text);
            if (got > 0) result.explanations.assign(text, static_cast<std::size_t>(got));
            close(explained);
        }
    }
    return result;
}

#endif
