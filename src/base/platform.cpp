#include "base/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

#include "base/args.h"
#include "base/error_text.h"
#include "base/input.h"
#include "base/platform_state.h"

long clock_seconds() {
    if (platform().clock_fixed) return static_cast<long>(platform().fixed_clock);
    return static_cast<long>(std::time(nullptr));
}

void skip_pauses(bool skip) {
    platform().pauses_skipped = skip;
}

void pause_microseconds(std::uint64_t microseconds) {
    if (microseconds == 0) return;
    // Checked even when pauses are skipped: a loop paces itself here, and this is
    // where a signal reaches it.
    stop_if_interrupted();
    if (platform().pauses_skipped) return;
    if (microseconds < 1000000) {
        usleep(static_cast<useconds_t>(microseconds));
        stop_if_interrupted();
        return;
    }
    // usleep takes 32 bits and may refuse a second or more: longer pauses use a timespec.
    timespec request{};
    request.tv_sec = static_cast<time_t>(microseconds / 1000000);
    request.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
        stop_if_interrupted();
        request = remaining;
    }
}

void reseed_random() {
    std::srand(static_cast<unsigned>(clock_seconds()));
}

int draw_random() {
    return std::rand();
}

namespace {

// A call interrupted by a signal is tried again, unless the signal stops the run.
bool interrupted_call() {
    if (errno != EINTR) return false;
    stop_if_interrupted();
    return true;
}

}  // namespace

// Standard input is shared with the programs ki.execute.c runs and with package
// functions, so the interpreter never consumes more than the line it reads: whoever
// reads next starts exactly after it. Reading one byte per system call gave that;
// instead the coming bytes are looked at without being consumed, and exactly the
// line is then consumed:
// - a regular file is read ahead with pread, and the shared offset then set past
//   the line (whoever else read meanwhile moved that offset, which is checked first);
// - a pipe is looked into with tee(2), and a line held from an earlier look is
//   compared with the pipe's head again before it is consumed, since a child may
//   have read from the pipe in between;
// - anything else (a terminal) is still read a byte at a time.
void StandardInput::prepare() {
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0) return;
#ifdef __linux__
    if (S_ISFIFO(status.st_mode)) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        look_read_ = ends[0];
        look_write_ = ends[1];
        check_ = std::make_unique_for_overwrite<char[]>(SIZE);
        kind_ = Kind::PIPE;
    }
#endif
    if (S_ISREG(status.st_mode)) kind_ = Kind::REGULAR;
    if (kind_ != Kind::BYTES) held_ = std::make_unique_for_overwrite<char[]>(SIZE);
}

bool StandardInput::read(std::string& line) {
    line.clear();
    // At a terminal Ctrl-D ends one read, not the keyboard: each read waits for keys again.
    bool keyboard = kind_ == Kind::BYTES && isatty(STDIN_FILENO) != 0;
    if (keyboard) {
        at_end_ = false;
        std::clearerr(stdin);
    }
    // Elsewhere end of input stays the end, as it does for a stdio stream.
    if (at_end_) return false;
    switch (kind_) {
    case Kind::REGULAR: return read_file(line);
    case Kind::PIPE: return read_pipe(line);
    case Kind::BYTES: break;
    }
    bool read = read_bytes(line, false);
    // The terminal echoes nothing for Ctrl-D: what follows must not go on the same line.
    if (!read && keyboard && isatty(STDOUT_FILENO) != 0) std::fputc('\n', stdout);
    return read;
}

void StandardInput::keep(std::string& line, const char* bytes, std::size_t count) {
    if (line.size() < KEPT_LINE_BYTES) line.append(bytes, std::min(count, KEPT_LINE_BYTES - line.size()));
}

// A signal caught just before a read that blocks would wait as long as the input
// does (a keyboard, a pipe): the read waits for input first, the signal let in only
// then. Input left non-blocking is not waited for: an empty read ends that read.
void StandardInput::wait_for_input_or_signal() {
    int status_flags = fcntl(STDIN_FILENO, F_GETFL);
    if (status_flags >= 0 && (status_flags & O_NONBLOCK) == 0) wait_for_input(STDIN_FILENO);
    stop_if_interrupted();
}

// The rest of the line through stdio's unbuffered stream.
bool StandardInput::read_bytes(std::string& line, bool read_any) {
    wait_for_input_or_signal();
    std::string rest;
    errno = 0;
    bool more = read_input_line(stdin, rest, stop_if_interrupted);
    if (!more && std::ferror(stdin)) {
        // Nothing yet on input left non-blocking: not the end, and no failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            std::clearerr(stdin);
        } else {
            error_ = errno != 0 ? errno : EIO;
            at_end_ = true;
        }
    }
    if (!more && std::feof(stdin)) at_end_ = true;
    keep(line, rest.data(), rest.size());
    return read_any || more;
}

bool StandardInput::read_file(std::string& line) {
    off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (position < 0) {
        kind_ = Kind::BYTES;
        return read_bytes(line, false);
    }
    bool read_any = false;
    while (true) {
        // A line may be endless (a huge file of zeros): a signal ends it between blocks.
        stop_if_interrupted();
        off_t held_end = held_offset_ + static_cast<off_t>(end_);
        if (position < held_offset_ || position >= held_end) {
            ssize_t got;
            do {
                got = pread(STDIN_FILENO, held_.get(), SIZE, position);
            } while (got < 0 && interrupted_call());
            if (got <= 0) {
                if (got < 0) error_ = errno;
                at_end_ = true;
                break;
            }
            held_offset_ = position;
            end_ = static_cast<std::size_t>(got);
        }
        const char* start = held_.get() + (position - held_offset_);
        std::size_t available = end_ - static_cast<std::size_t>(position - held_offset_);
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t count = newline != nullptr ? static_cast<std::size_t>(newline - start) : available;
        keep(line, start, count);
        read_any = true;
        position += static_cast<off_t>(count + (newline != nullptr ? 1 : 0));
        if (newline != nullptr) break;
    }
    if (read_any) lseek(STDIN_FILENO, position, SEEK_SET);
    return read_any;
}

// Copies up to `wanted` bytes from the head of standard input, without consuming
// them, into `into`. False when tee cannot be used (then `got` is 0 too).
bool StandardInput::peek_pipe(std::size_t wanted, unsigned flags, char* into, std::size_t& got) {
    got = 0;
#ifdef __linux__
    ssize_t copied;
    do {
        copied = tee(STDIN_FILENO, look_write_, wanted, flags);
    } while (copied < 0 && interrupted_call());
    if (copied < 0) return errno == EAGAIN;
    // Everything tee put in the private pipe is taken out again, so it is empty after.
    while (got < static_cast<std::size_t>(copied)) {
        ssize_t n = ::read(look_read_, into + got, static_cast<std::size_t>(copied) - got);
        if (n < 0 && interrupted_call()) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
#else
    (void)wanted;
    (void)flags;
    (void)into;
    return false;
#endif
}

bool StandardInput::read_pipe(std::string& line) {
    bool read_any = false;
    while (true) {
        // A writer may send one line without end: a signal ends it between blocks.
        stop_if_interrupted();
        if (begin_ == end_) {
            // A pipe left non-blocking gets what a stdio read gives it (an empty read
            // ends that read, not the input): tee would wait instead.
            int status_flags = fcntl(STDIN_FILENO, F_GETFL);
            if (status_flags < 0 || (status_flags & O_NONBLOCK) != 0) return read_bytes(line, read_any);
            std::size_t got = 0;
            wait_for_input_or_signal();
            if (!peek_pipe(SIZE, 0, held_.get(), got)) {
                kind_ = Kind::BYTES;
                return read_bytes(line, read_any);
            }
            if (got == 0) {
                at_end_ = true;
                return read_any;
            }
            begin_ = 0;
            end_ = got;
            fresh_ = true;
        }
        const char* start = held_.get() + begin_;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - start) + 1 : end_ - begin_;
        if (!fresh_) {
            std::size_t got = 0;
#ifdef __linux__
            constexpr unsigned no_wait = SPLICE_F_NONBLOCK;
#else
            constexpr unsigned no_wait = 0;
#endif
            bool looked = peek_pipe(take, no_wait, check_.get(), got);
            if (!looked || got != take || std::memcmp(check_.get(), start, take) != 0) {
                // Someone read from the pipe since the look: look again.
                begin_ = end_ = 0;
                continue;
            }
        }
        // The pipe's head is these bytes: consume exactly them.
        std::size_t consumed = 0;
        while (consumed < take) {
            ssize_t n = ::read(STDIN_FILENO, check_.get(), take - consumed);
            if (n < 0 && interrupted_call()) continue;
            if (n <= 0) break;
            consumed += static_cast<std::size_t>(n);
        }
        fresh_ = false;
        keep(line, start, newline != nullptr ? take - 1 : take);
        read_any = true;
        begin_ += take;
        if (newline != nullptr) return true;
    }
}

void prepare_input() {
    platform().standard_input.prepare();
}

bool read_line(std::string& line) {
    flush_output();
    bool read = platform().standard_input.read(line);
    // An interrupted read ends early: the line is not the user's.
    stop_if_interrupted();
    return read;
}

namespace {

extern "C" void record_signal(int signal_number) {
    platform().caught_signal = signal_number;
}

// Each clean-up is taken off the list before it runs, so none runs twice, whether
// a signal, an output error or exit() came first.
void run_cleanups() {
    Platform& seam = platform();
    while (seam.cleanup_count > 0) seam.cleanups[--seam.cleanup_count]();
}

// A package's forked child that calls exit() inherits the list: the files are the
// parent's, still in use, so only the process that registered them cleans up.
void run_cleanups_at_exit() {
    if (getpid() == platform().cleanups_owner) run_cleanups();
}

// After Ctrl-C the terminal echoed "^C" where the output stopped: the shell's prompt
// must not follow it on that line. Files and pipes get nothing.
void end_terminal_line() {
    int fd = isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : isatty(STDERR_FILENO) != 0 ? STDERR_FILENO : -1;
    if (fd < 0) return;
    ssize_t written = write(fd, "\n", 1);
    (void)written;
}

// 0 when everything written so far reached the output, else the error (or -1 unknown).
int output_error() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    return errno != 0 ? errno : -1;
}

}  // namespace

void guard_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // Read-only on 1 and 2: writes there fail (EBADF) instead of vanishing.
        int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) close(held);
    }
}

bool host_is_page() {
    return false;
}

void flush_output() {
    int error = output_error();
    if (error == 0) return;
    report_output_error(error > 0 ? error : 0);
    run_cleanups();
    std::_Exit(1);
}

bool output_written() {
    int error = output_error();
    if (error == 0) return true;
    report_output_error(error > 0 ? error : 0);
    return false;
}

bool input_read() {
    int error = platform().standard_input.error();
    if (error == 0) return true;
    kivo_notice("lecture impossible sur l'entrée standard : %s", error_text(error).c_str());
    return false;
}

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting for input must return so that the signal is acted on.
    action.sa_flags = 0;
    // A hang-up (the terminal closed, a supervisor's stop) ends the run as SIGTERM does.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

int interrupt_requested() {
    return platform().caught_signal;
}

void stop_if_interrupted() {
    Platform& seam = platform();
    int signal_number = seam.caught_signal;
    if (signal_number == 0) return;
    if (signal_number == SIGINT && seam.statements_stop_on_ctrl_c) {
        seam.caught_signal = 0;
        throw Interrupted{};
    }
    int error = output_error();
    if (error != 0) report_output_error(error > 0 ? error : 0);
    if (signal_number == SIGINT) end_terminal_line();
    run_cleanups();
    std::_Exit(128 + signal_number);
}

void add_exit_cleanup(void (*cleanup)()) {
    Platform& seam = platform();
    // A C package may call exit(): its build directory and libraries go all the same.
    if (!seam.cleanups_at_exit) {
        seam.cleanups_owner = getpid();
        seam.cleanups_at_exit = std::atexit(run_cleanups_at_exit) == 0;
    }
    if (seam.cleanup_count < static_cast<int>(std::size(seam.cleanups))) seam.cleanups[seam.cleanup_count++] = cleanup;
}

void stop_statements_on_ctrl_c() {
    platform().statements_stop_on_ctrl_c = true;
}

bool wait_for_input(int fd) {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal_number);
    sigset_t previous;
    if (sigprocmask(SIG_BLOCK, &held, &previous) != 0) return false;
    bool ready = false;
    if (platform().caught_signal == 0) {
        pollfd entry{fd, POLLIN, 0};
        // The signals are let in during the wait only.
        ready = ppoll(&entry, 1, nullptr, &previous) > 0;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready && platform().caught_signal == 0;
}

bool take_ctrl_c() {
    Platform& seam = platform();
    if (seam.caught_signal != SIGINT) return false;
    seam.caught_signal = 0;
    return true;
}

void note_ctrl_c() {
    Platform& seam = platform();
    if (seam.statements_stop_on_ctrl_c) seam.caught_signal = SIGINT;
}

bool terminal_shows_ctrl_c() {
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return false;
    return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ECHOCTL) != 0;
}
