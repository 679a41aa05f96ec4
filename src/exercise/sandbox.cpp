#include "exercise/sandbox.h"

// The browser build has no processes: there, the page runs the tests itself.
#ifdef __EMSCRIPTEN__

void prepare_runs() {}

std::string confinement_refusal() {
    return "pas de processus dans le navigateur";
}

std::string interpreter_path(const char*) {
    return std::string();
}

RunResult run_test(const std::string&, const std::string&, const Exercise&, const ExerciseTest&, const RunLimits&) {
    return RunResult{};
}

#else

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error_text.h"
#include "base/platform.h"

extern char** environ;

namespace {

// How often a waiting run looks at the clock and at a stop request.
constexpr int POLL_MILLISECONDS = 50;
// A confined test's caps: the interpreter and gcc's passes need a few processes and a
// few hundred megabytes at most; a fork bomb or a 1 GB allocation meets these.
constexpr rlim_t MEMORY_BYTES = rlim_t{512} << 20;
constexpr rlim_t PROCESSES = 16;
// The process cap binds no process whose real uid is root: a root grader's tests run as
// this one (nobody's on Debian) inside their namespace.
constexpr uid_t UNPRIVILEGED_ID = 65534;
constexpr const char* FOLDER_PREFIX = "kivo_exercice_";

// AddressSanitizer reserves terabytes of address space before main: no memory cap then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MEMORY_CAP = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MEMORY_CAP = false;
#else
constexpr bool MEMORY_CAP = true;
#endif
#else
constexpr bool MEMORY_CAP = true;
#endif

// Landlock as the kernel defines it: the system's header may be older than the kernel.
struct LandlockRuleset {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};
struct __attribute__((packed)) LandlockPathBeneath {
    std::uint64_t allowed_access;
    std::int32_t parent_fd;
};
constexpr std::uint64_t FS_EXECUTE = 1ULL << 0;
constexpr std::uint64_t FS_WRITE_FILE = 1ULL << 1;
constexpr std::uint64_t FS_READ_FILE = 1ULL << 2;
constexpr std::uint64_t FS_READ_DIR = 1ULL << 3;
constexpr std::uint64_t FS_TRUNCATE = 1ULL << 14;
constexpr int RULE_PATH_BENEATH = 1;

long landlock_version() {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U);
}

// Every right the kernel's version knows is handled, so that none is left open.
LandlockRuleset ruleset_for(long version) {
    LandlockRuleset ruleset{(1ULL << 13) - 1, 0, 0};
    if (version >= 2) ruleset.handled_access_fs |= 1ULL << 13;  // moving files between folders
    if (version >= 3) ruleset.handled_access_fs |= FS_TRUNCATE;
    if (version >= 5) ruleset.handled_access_fs |= 1ULL << 15;  // device ioctls
    if (version >= 4) ruleset.handled_access_net = 3;           // TCP bind and connect
    if (version >= 6) ruleset.scoped = 3;                       // signals and abstract sockets outside
    return ruleset;
}

// What a test reads besides its folder: the programs and libraries of the system (the
// interpreter itself is added by descriptor). The teacher's folders are not among them.
constexpr const char* READ_ONLY_PATHS[] = {"/usr", "/lib", "/lib64", "/lib32", "/bin", "/sbin",
                                           "/etc/ld.so.cache", "/etc/localtime"};

// The steps of a confined start, in order; each failure is reported with its errno.
enum class Step : int { users, namespaces, folders, landlock, limits, start, ended };

const char* step_text(Step step) {
    switch (step) {
    case Step::users: return "le changement d'utilisateur";
    case Step::namespaces: return "les espaces de noms (utilisateur, PID, montage, réseau)";
    case Step::folders: return "la vue des dossiers";
    case Step::landlock: return "la règle Landlock";
    case Step::limits: return "les limites de mémoire et de processus";
    case Step::start: return "le lancement";
    case Step::ended: break;
    }
    return "";
}

// One record on the report pipe: a failed step, or `ended` with the interpreter's status.
struct Report {
    Step step;
    int value;
};

// Everything the forked processes need, made before the fork: after it, in a process
// copied from a threaded one, only system calls are safe.
struct Plan {
    int input = -1;
    int output = -1;
    int errors = -1;
    int report = -1;
    int folder = -1;   // O_PATH, the test's folder
    int program = -1;  // O_PATH, the interpreter
    pid_t grader = 0;
    bool drop_root = false;
    char uid_map[32] = {};
    char gid_map[32] = {};
    rlimit cpu{};
    rlimit file_size{};
    char* const* argv = nullptr;  // none: the probe, which only starts
    char* const* envp = nullptr;
};

[[noreturn]] void report_and_exit(const Plan& plan, Step step, int value) {
    Report report{step, value};
    ssize_t ignored = write(plan.report, &report, sizeof report);
    (void)ignored;
    _exit(127);
}

bool write_proc_file(const char* path, const char* text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto length = static_cast<ssize_t>(std::strlen(text));
    bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
    close(fd);
    return written;
}

// The copy of the grader keeps only the run's descriptors: another test's pipe held here
// would keep that test waiting for its end of output.
void close_other_descriptors(const Plan& plan) {
    int kept[] = {plan.input, plan.output, plan.errors, plan.report, plan.folder, plan.program};
    std::sort(std::begin(kept), std::end(kept));
    unsigned int next = 3;
    for (int fd : kept) {
        auto number = static_cast<unsigned int>(fd);
        if (fd < 0 || number < next) continue;
        if (number > next) close_range(next, number - 1, 0);
        next = number + 1;
    }
    close_range(next, ~0U, 0);
}

void add_rule(int ruleset, int fd, std::uint64_t access) {
    LandlockPathBeneath rule{access, fd};
    syscall(SYS_landlock_add_rule, ruleset, RULE_PATH_BENEATH, &rule, 0);
}

// Only the test's folder is written; the system's programs are read; nothing else is seen.
bool restrict_files(const Plan& plan, bool own_proc) {
    LandlockRuleset wanted = ruleset_for(landlock_version());
    auto ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &wanted, sizeof wanted, 0));
    if (ruleset < 0) return false;
    const std::uint64_t file_rights = FS_EXECUTE | FS_READ_FILE;
    add_rule(ruleset, plan.folder, wanted.handled_access_fs);
    add_rule(ruleset, plan.program, file_rights);
    for (const char* path : READ_ONLY_PATHS) {
        int fd = open(path, O_PATH | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        add_rule(ruleset, fd, folder ? file_rights | FS_READ_DIR : file_rights);
        close(fd);
    }
    // Its own /proc shows only the test's processes (the sanitizers read their maps there).
    if (own_proc) {
        int fd = open("/proc", O_PATH | O_CLOEXEC);
        if (fd >= 0) add_rule(ruleset, fd, FS_READ_FILE | FS_READ_DIR);
        if (fd >= 0) close(fd);
    }
    int null_fd = open("/dev/null", O_PATH | O_CLOEXEC);
    if (null_fd >= 0) add_rule(ruleset, null_fd, (FS_READ_FILE | FS_WRITE_FILE | FS_TRUNCATE) & wanted.handled_access_fs);
    if (null_fd >= 0) close(null_fd);
    bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return restricted;
}

// The interpreter, its limits set before its first instruction.
[[noreturn]] void start_interpreter(const Plan& plan) {
    if (plan.argv == nullptr) _exit(0);
    if (dup2(plan.input, STDIN_FILENO) < 0 || dup2(plan.output, STDOUT_FILENO) < 0 ||
        dup2(plan.errors, STDERR_FILENO) < 0 || chdir("/tmp") != 0) {
        report_and_exit(plan, Step::start, errno);
    }
    // No core file from a crash, and no file bigger than the output cap (SIGXFSZ ends it).
    const rlimit no_core{0, 0};
    const rlimit memory{MEMORY_BYTES, MEMORY_BYTES};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_FSIZE, &plan.file_size) != 0 ||
        setrlimit(RLIMIT_CPU, &plan.cpu) != 0 || (MEMORY_CAP && setrlimit(RLIMIT_AS, &memory) != 0)) {
        report_and_exit(plan, Step::limits, errno);
    }
    syscall(SYS_execveat, plan.program, "", plan.argv, plan.envp, AT_EMPTY_PATH);
    report_and_exit(plan, Step::start, errno);
}

// Process 1 of the test's PID namespace: when it ends, the kernel ends every process
// left in the namespace, whatever session or group they made for themselves.
[[noreturn]] void namespace_init(const Plan& plan) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    bool own_proc = mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !restrict_files(plan, own_proc)) {
        report_and_exit(plan, Step::landlock, errno);
    }
    const rlimit processes{PROCESSES, PROCESSES};
    if (setrlimit(RLIMIT_NPROC, &processes) != 0) report_and_exit(plan, Step::limits, errno);
    pid_t interpreter = fork();
    if (interpreter < 0) report_and_exit(plan, Step::start, errno);
    if (interpreter == 0) start_interpreter(plan);
    // It reaps whatever is orphaned in the namespace until the interpreter itself ends.
    while (true) {
        int status = 0;
        pid_t ended = wait(&status);
        if (ended == interpreter) {
            Report report{Step::ended, status};
            ssize_t ignored = write(plan.report, &report, sizeof report);
            (void)ignored;
            _exit(0);
        }
        if (ended < 0 && errno != EINTR) _exit(0);
    }
}

// The grader's child: it leaves the grader's user (as root), namespaces and folders, then
// waits for the namespace's process 1, and dies with the grader (so does the namespace).
[[noreturn]] void confine(const Plan& plan) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != plan.grader) _exit(127);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) sigaction(signal_number, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_other_descriptors(plan);
    // Entered now, while any folder above it may still be crossed; the new mount
    // namespace keeps it as the working folder, the source of the mount below.
    if (fchdir(plan.folder) != 0) report_and_exit(plan, Step::folders, errno);
    // Raw calls: glibc's wrappers would ask the grader's other threads, absent here.
    if (plan.drop_root && (syscall(SYS_setgroups, 0, nullptr) != 0 ||
                           syscall(SYS_setresgid, UNPRIVILEGED_ID, UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0 ||
                           syscall(SYS_setresuid, UNPRIVILEGED_ID, UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0)) {
        report_and_exit(plan, Step::users, errno);
    }
    // A changed uid leaves /proc/self to root; the maps below are written there.
    if (plan.drop_root) prctl(PR_SET_DUMPABLE, 1);
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWNET) != 0) {
        report_and_exit(plan, Step::namespaces, errno);
    }
    if (!write_proc_file("/proc/self/setgroups", "deny") || !write_proc_file("/proc/self/uid_map", plan.uid_map) ||
        !write_proc_file("/proc/self/gid_map", plan.gid_map)) {
        report_and_exit(plan, Step::users, errno);
    }
    if (plan.drop_root) prctl(PR_SET_DUMPABLE, 0);
    // The test's folder is its /tmp: its working folder and where inline C compiles.
    // (A mount made in a namespace of a new user namespace never reaches the grader's.)
    if (mount(".", "/tmp", nullptr, MS_BIND, nullptr) != 0) {
        report_and_exit(plan, Step::folders, errno);
    }
    pid_t init = fork();
    if (init < 0) report_and_exit(plan, Step::start, errno);
    if (init == 0) namespace_init(plan);
    int status = 0;
    while (waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

void remove_tree(const std::string& path);

// A test may have taken its own rights away from its folders (chmod 000): they are given
// back before anything in them is removed.
int open_folder(const char* path, const struct stat*, int type, FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
    return 0;
}

int remove_entry(const char* path, const struct stat*, int type, FTW*) {
    if (type == FTW_DNR) {
        chmod(path, 0700);
        remove_tree(path);
        return 0;
    }
    remove(path);
    return 0;
}

// Depth first and without following links: a link planted in the folder is removed, not
// what it points at.
void remove_tree(const std::string& path) {
    nftw(path.c_str(), open_folder, 16, FTW_PHYS);
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// `owner` (when not -1) gets the file: the confined test of a root grader is not root.
bool write_new_file(const std::string& path, const std::string& contents, uid_t owner = static_cast<uid_t>(-1)) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (owner != static_cast<uid_t>(-1) && fchown(fd, owner, owner) != 0) {
        close(fd);
        return false;
    }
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

std::string temporary_root() {
    // A relative TMPDIR would put the folders in the working directory.
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
}

// A private folder, kivo_exercice_<grader's pid>_XXXXXX, locked while it lives, that
// removes itself and all in it when it goes. The test's own folder is `work` inside it:
// the keyboard lines beside it stay out of the test's sight.
struct Folder {
    std::string path;
    std::string work;
    int lock = -1;
    Folder() {
        std::string pattern = temporary_root() + "/" + FOLDER_PREFIX + std::to_string(getpid()) + "_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) return;
        path = buffer.data();
        lock = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock >= 0) flock(lock, LOCK_EX);
        if (mkdir((path + "/w").c_str(), 0700) == 0) work = path + "/w";
    }
    ~Folder() {
        if (!path.empty()) remove_tree(path);
        if (lock >= 0) close(lock);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

RunResult failure(const std::string& what, int error = errno) {
    RunResult result;
    result.end = RunEnd::not_started;
    result.detail = what + " : " + error_text(error);
    return result;
}

struct Descriptors {
    int input = -1;
    int read_end = -1;
    int write_end = -1;
    int report_read = -1;
    int report_write = -1;
    int folder = -1;
    int program = -1;
    int errors = -1;  // standard error: /dev/null, or the explanations file
    ~Descriptors() {
        for (int fd : {input, read_end, write_end, report_read, report_write, folder, program, errors}) {
            if (fd >= 0) close(fd);
        }
    }
};

// The interpreter's words and its environment, TMPDIR set to `tmpdir`: what the run
// makes there (inline C) goes with the folder, even when the run is stopped early.
struct Invocation {
    std::vector<std::string> words;
    std::string tmpdir;
    std::vector<char*> argv;
    std::vector<char*> environment;
    Invocation(const std::string& interpreter, std::vector<std::string> arguments, const std::string& folder)
        : words(std::move(arguments)), tmpdir("TMPDIR=" + folder) {
        argv.push_back(const_cast<char*>(interpreter.c_str()));
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "TMPDIR=", 7) != 0) environment.push_back(*variable);
        }
        environment.push_back(tmpdir.data());
        environment.push_back(nullptr);
    }
};

// Without confinement (no C allowed, and a kernel that refuses it): posix_spawn in its
// own group, the limits set at once, before the interpreter has read its first line.
pid_t spawn_plain(const std::string& interpreter, const std::string& folder, const Invocation& command,
                  const Descriptors& fds, const RunLimits& limits, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds.input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds.write_end, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds.errors, STDERR_FILENO);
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
    pid_t child = -1;
    error = posix_spawn(&child, interpreter.c_str(), &actions, &attributes, command.argv.data(), command.environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    const rlimit no_core{0, 0};
    const rlimit file_size{limits.output_bytes, limits.output_bytes};
    prlimit(child, RLIMIT_CORE, &no_core, nullptr);
    prlimit(child, RLIMIT_FSIZE, &file_size, nullptr);
    const auto cpu_seconds = static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
    const rlimit cpu_time{cpu_seconds, cpu_seconds + 1};
    prlimit(child, RLIMIT_CPU, &cpu_time, nullptr);
    return child;
}

// The grader's user as the namespace's root: "0 <id> 1".
void map_line(char (&line)[32], unsigned int id) {
    std::snprintf(line, sizeof line, "0 %u 1", id);
}

// Starts `confine` in a child; its descriptors are opened here, before the fork.
pid_t spawn_confined(const std::string& interpreter, const Folder& folder, const Invocation* invocation,
                     Descriptors& fds, const RunLimits& limits, int& error) {
    Plan plan;
    fds.folder = open(folder.work.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    fds.program = open(interpreter.c_str(), O_PATH | O_CLOEXEC);
    int report[2];
    if (fds.folder < 0 || fds.program < 0 || fds.errors < 0 || pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    fds.report_read = report[0];
    fds.report_write = report[1];
    plan.input = fds.input;
    plan.output = fds.write_end;
    plan.errors = fds.errors;
    plan.report = fds.report_write;
    plan.folder = fds.folder;
    plan.program = fds.program;
    plan.grader = getpid();
    plan.drop_root = geteuid() == 0;
    map_line(plan.uid_map, plan.drop_root ? UNPRIVILEGED_ID : geteuid());
    map_line(plan.gid_map, plan.drop_root ? UNPRIVILEGED_ID : getegid());
    // The time limit is this grader's watch; a CPU limit a second past it is inherited by
    // whatever the run starts.
    const auto cpu_seconds = static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
    plan.cpu = {cpu_seconds, cpu_seconds + 1};
    plan.file_size = {limits.output_bytes, limits.output_bytes};
    if (invocation != nullptr) {
        plan.argv = invocation->argv.data();
        plan.envp = invocation->environment.data();
    }
    pid_t child = fork();
    if (child == 0) confine(plan);
    if (child < 0) error = errno;
    return child;
}

// True once the child has ended, without reaping it: its group id stays reserved, so
// that the group can still be killed safely.
bool has_ended(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// Ends the child's group and reaps it all: the group first, then whatever it left to us
// (see prepare_runs), among them a namespace's process 1 once its parent is gone.
int end_group(pid_t child) {
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    while (waitpid(-child, nullptr, 0) > 0 || errno == EINTR) {
    }
    return status;
}

// The last record of a confined start: how the interpreter ended, or the step that failed.
bool read_report(int fd, Report& report) {
    bool got = false;
    Report record{};
    while (read(fd, &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
        report = record;
        got = true;
    }
    return got;
}

std::string confinement_failure(const Report& report) {
    return std::string("le noyau refuse ") + step_text(report.step) + " : " + error_text(report.value);
}

// Runs nothing: confines a child that ends at once, and says what failed, if anything.
std::string probe_confinement() {
    long version = landlock_version();
    if (version < 1) {
        return std::string("le noyau n'offre pas Landlock : ") + error_text(errno);
    }
    Folder folder;
    if (folder.work.empty()) return failure("impossible de créer un dossier temporaire").detail;
    if (geteuid() == 0 && chown(folder.work.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0) {
        return failure("impossible de préparer le dossier du test").detail;
    }
    Descriptors fds;
    fds.errors = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = 0;
    pid_t child = spawn_confined("/proc/self/exe", folder, nullptr, fds, RunLimits{}, error);
    if (child < 0) return failure("impossible de confiner un test", error).detail;
    close(fds.report_write);
    fds.report_write = -1;
    // It ends by itself once its report is written; the group is ended only after that
    // (or after 5 s, if it hangs).
    for (int wait = 0; wait < 500 && !has_ended(child); ++wait) usleep(10000);
    end_group(child);
    Report report{Step::start, 0};
    if (!read_report(fds.report_read, report)) return "le test confiné s'est arrêté sans rien dire";
    return report.step == Step::ended && report.value == 0 ? std::string() : confinement_failure(report);
}

// An abandoned folder: ours, named by a grader whose pid no longer runs, its lock free.
void remove_if_abandoned(const std::string& root, const char* name) {
    std::size_t prefix = std::strlen(FOLDER_PREFIX);
    if (std::strncmp(name, FOLDER_PREFIX, prefix) != 0) return;
    char* end = nullptr;
    long pid = std::strtol(name + prefix, &end, 10);
    if (end == name + prefix || *end != '_' || std::strlen(end + 1) != 6 || pid <= 0 || pid == getpid()) return;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return;
    std::string path = root + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) remove_tree(path);
    close(fd);
}

}  // namespace

void prepare_runs() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::string root = temporary_root();
    DIR* dir = opendir(root.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names) remove_if_abandoned(root, name.c_str());
}

std::string confinement_refusal() {
    return probe_confinement();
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
    const bool confined = limits.confined;
    if (!confined && limits.allow_c) {
        RunResult refused;
        refused.detail = "le code C ne tourne pas sans confinement";
        return refused;
    }
    Folder folder;
    if (folder.work.empty()) return failure("impossible de créer un dossier temporaire");
    const uid_t owner = confined && geteuid() == 0 ? UNPRIVILEGED_ID : static_cast<uid_t>(-1);
    if (owner != static_cast<uid_t>(-1) && chown(folder.work.c_str(), owner, owner) != 0) {
        return failure("impossible de préparer le dossier du test");
    }
    if (!write_new_file(folder.work + "/" + SCRIPT_COPY_NAME, script, owner)) return failure("impossible de copier le script");
    for (const ExerciseFile& file : exercise.files) {
        if (!write_new_file(folder.work + "/" + file.name, file.contents, owner)) {
            return failure("impossible d'écrire " + file.name);
        }
    }
    Descriptors fds;
    fds.input = input_descriptor(folder.path, test.input);
    if (fds.input < 0) return failure("impossible d'écrire l'entrée du test");
    // The explanations go beside the test's folder, where the script cannot reach them.
    fds.errors = limits.explain ? open((folder.path + "/.explications").c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                                : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fds.errors < 0) return failure("impossible d'ouvrir la sortie d'erreur du test");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return failure("impossible de créer un tube");
    fds.read_end = ends[0];
    fds.write_end = ends[1];

    std::vector<std::string> words = {"--sans-couleur", "--rapide", "--fichiers-du-dossier"};
    if (!limits.allow_c) words.emplace_back("--sans-c");
    if (limits.explain) words.emplace_back("--expliquer");
    if (test.clock_fixed) {
        words.emplace_back("--horloge");
        words.push_back(std::to_string(test.clock));
    }
    words.emplace_back(SCRIPT_COPY_NAME);
    // Inside its namespace the test's folder is /tmp.
    Invocation command(interpreter, words, confined ? "/tmp" : folder.work);
    int error = 0;
    pid_t child = confined ? spawn_confined(interpreter, folder, &command, fds, limits, error)
                           : spawn_plain(interpreter, folder.work, command, fds, limits, error);
    if (child < 0) return failure("impossible de lancer l'interpréteur", error);
    close(fds.write_end);
    fds.write_end = -1;
    if (fds.report_write >= 0) close(fds.report_write);
    fds.report_write = -1;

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
    // The whole group goes, whatever it left running (a C program, a compiler); confined,
    // the namespace goes with its process 1.
    int status = end_group(child);
    if (confined) {
        fcntl(fds.report_read, F_SETFL, O_NONBLOCK);
        Report report{Step::ended, W_EXITCODE(0, SIGKILL)};
        bool reported = read_report(fds.report_read, report);
        if (reported && report.step != Step::ended) {
            RunResult refused;
            refused.detail = confinement_failure(report);
            return refused;
        }
        status = report.value;
    }
    if (result.end == RunEnd::exited && WIFSIGNALED(status)) {
        result.end = RunEnd::crashed;
        result.signal = WTERMSIG(status);
    }
    if (limits.explain) {
        char text[EXPLANATION_BYTES];
        ssize_t got = pread(fds.errors, text, sizeof text, 0);
        if (got > 0) result.explanations.assign(text, static_cast<std::size_t>(got));
    }
    return result;
}

#endif
