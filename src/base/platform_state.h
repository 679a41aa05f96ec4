#pragma once
// Everything the process holds once for the seam, in one object: the signal caught,
// the clean-ups, the pause and escape switches, the reader of standard input and the
// private directories to delete. Compiled into every build (the browser's too), so
// that modules it shares with the native build, like the escapes, find their data here.
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Reads standard input without consuming more than the line read (see platform.cpp,
// which alone defines its functions).
class StandardInput {
public:
    void prepare();
    bool read(std::string& line);
    // The errno of the read that ended the input, 0 when it ended normally.
    int error() const { return error_; }

private:
    enum class Kind { BYTES, REGULAR, PIPE };
    static constexpr std::size_t SIZE = 64 * 1024;

    void wait_for_input_or_signal();
    bool read_bytes(std::string& line, bool read_any);
    bool read_file(std::string& line);
    bool read_pipe(std::string& line);
    bool peek_pipe(std::size_t wanted, unsigned flags, char* into, std::size_t& got);
    static void keep(std::string& line, const char* bytes, std::size_t count);

    Kind kind_ = Kind::BYTES;
    bool at_end_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> held_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    off_t held_offset_ = 0;         // file: the offset of held_[0]
    bool fresh_ = false;            // pipe: held_ was just looked at
    std::unique_ptr<char[]> check_;  // pipe: the pipe's head, compared with held_
    int look_read_ = -1;            // pipe: the private pipe tee copies into
    int look_write_ = -1;
};

struct Platform {
    // Written by the signal handler, so nothing but a sig_atomic_t.
    volatile sig_atomic_t caught_signal = 0;
    bool statements_stop_on_ctrl_c = false;
    bool pauses_skipped = false;
    bool escapes_enabled = true;
    // Error lines printed so far: an observer compares it before and after a statement.
    unsigned long long errors_reported = 0;
    bool clock_fixed = false;
    long long fixed_clock = 0;
    void (*cleanups[8])() = {};
    int cleanup_count = 0;
    bool cleanups_at_exit = false;  // registered with atexit
    pid_t cleanups_owner = 0;       // the process that registered them
    StandardInput standard_input;
    // Live private directories, for the clean-up of an interrupted run; at most two at once.
    std::vector<std::string> private_dirs;
};

// The one instance. A plain reference to static storage: safe in a signal handler.
// Inline, so that the check between two statements is a load and a test.
namespace platform_detail {
extern Platform the_platform;
}
inline Platform& platform() {
    return platform_detail::the_platform;
}

// From then on the native seam's clock reads `seconds` (kivo --horloge: the same draws
// at every run). The browser's seam keeps the page's clock.
void fix_clock(long long seconds);
