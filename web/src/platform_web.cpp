// The platform seam in the browser and under Node: the host script (the page's
// worker, or the test runner) owns the clock, the pauses and the keyboard. Waiting
// on the host suspends the interpreter (JSPI or Asyncify), so a pause really pauses
// and a read really waits for the line typed in the terminal.
#include <emscripten.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/args.h"
#include "base/platform.h"
#include "base/platform_state.h"

// Each host call may answer at once or later (a promise). Built for JSPI, the host
// wraps the waiting imports in WebAssembly.Suspending and main in
// WebAssembly.promising: a promise returned here suspends main until it settles.
// Built for Asyncify, the interpreter unwinds itself, and only when the answer is late.
EM_JS(double, kivo_host_seconds, (), { return Module.kivoHost.seconds(); });

#ifdef KIVO_JSPI
EM_JS(void, kivo_host_pause, (double microseconds), { return Module.kivoHost.pause(microseconds); });
#else
EM_JS(void, kivo_host_pause, (double microseconds), {
    return Asyncify.handleSleep(function(wakeUp) {
        var answer = Module.kivoHost.pause(microseconds);
        if (answer && typeof answer.then == "function") answer.then(function() { wakeUp(0); });
        else wakeUp(0);
    });
});
#endif

// A Ctrl+C the host received since it was last asked (1), or none (0).
EM_JS(int, kivo_host_take_interrupt, (), { return Module.kivoHost.takeInterrupt ? Module.kivoHost.takeInterrupt() : 0; });

// Lets the host's own events in (a key typed during a long statement), then goes on.
#ifdef KIVO_JSPI
EM_JS(void, kivo_host_yield, (), {
    return new Promise(function(wakeUp) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { wakeUp(); };
        channel.port2.postMessage(0);
    });
});
#else
EM_JS(void, kivo_host_yield, (), {
    return Asyncify.handleSleep(function(wakeUp) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { wakeUp(0); };
        channel.port2.postMessage(0);
    });
});
#endif

// Copies at most `capacity` bytes of the next line (without its newline) to `buffer`;
// the rest of a longer line is consumed. Returns the bytes copied, -1 at end of input,
// -2 when a Ctrl+C cut the wait short.
#ifdef KIVO_JSPI
EM_JS(int, kivo_host_read_line, (char* buffer, int capacity), {
    function deliver(line) {
        if (line === null) return -1;
        if (line === "interrupted") return -2;
        var kept = line.subarray(0, capacity);
        HEAPU8.set(kept, buffer);
        return kept.length;
    }
    var answer = Module.kivoHost.readLine();
    if (answer && typeof answer.then == "function") return answer.then(deliver);
    return deliver(answer);
});
#else
EM_JS(int, kivo_host_read_line, (char* buffer, int capacity), {
    return Asyncify.handleSleep(function(wakeUp) {
        function deliver(line) {
            if (line === null) return wakeUp(-1);
            if (line === "interrupted") return wakeUp(-2);
            var kept = line.subarray(0, capacity);
            HEAPU8.set(kept, buffer);
            wakeUp(kept.length);
        }
        var answer = Module.kivoHost.readLine();
        if (answer && typeof answer.then == "function") answer.then(deliver);
        else deliver(answer);
    });
});
#endif

// A draw the host dictates (the test runners' KIVO_TEST_DRAWS), or -1 for none.
EM_JS(int, kivo_host_draw, (), { return Module.kivoHost.draw ? Module.kivoHost.draw() : -1; });

// The page says so: its help is a card and a tab (the Node runner is a terminal's kivo).
EM_JS(int, kivo_host_help_in_page, (), { return Module.kivoHost.helpInPage ? 1 : 0; });

namespace {

// The native C library's default generator (additive feedback over 31 words, as
// random(3) documents it), so that the same seed draws the same numbers here.
class AdditiveGenerator {
public:
    void seed(unsigned seed_value) {
        if (seed_value == 0) seed_value = 1;
        // The library keeps the seed in a 32-bit word: past 2^31 it starts negative.
        std::int32_t word = static_cast<std::int32_t>(seed_value);
        state_[0] = word;
        for (int i = 1; i < DEGREE; ++i) {
            // 16807 * word mod (2^31 - 1) without overflow (Schrage's method).
            std::int64_t high = word / 127773;
            std::int64_t low = word % 127773;
            std::int64_t next = 16807 * low - 2836 * high;
            if (next < 0) next += 2147483647;
            word = static_cast<std::int32_t>(next);
            state_[i] = word;
        }
        front_ = SEPARATION;
        rear_ = 0;
        for (int i = 0; i < DEGREE * 10; ++i) next();
    }

    int next() {
        std::uint32_t value = static_cast<std::uint32_t>(state_[front_]) + static_cast<std::uint32_t>(state_[rear_]);
        state_[front_] = static_cast<std::int32_t>(value);
        if (++front_ >= DEGREE) {
            front_ = 0;
            ++rear_;
        } else if (++rear_ >= DEGREE) {
            rear_ = 0;
        }
        return static_cast<int>(value >> 1);
    }

private:
    static constexpr int DEGREE = 31;
    static constexpr int SEPARATION = 3;
    std::int32_t state_[DEGREE] = {};
    int front_ = SEPARATION;
    int rear_ = 0;
};

// Everything this side of the seam keeps, in one object.
struct WebSeam {
    AdditiveGenerator generator;
    bool seeded = false;  // unseeded, the native library draws as if seeded with 1
    bool pauses_skipped = false;
    // At the page's console, as at a terminal, Ctrl+C stops the statement only.
    bool statements_stop_on_ctrl_c = false;
    bool ctrl_c = false;
    int statements_since_check = 0;
    double last_yield = 0;
};
WebSeam seam;

// Whether Ctrl+C came: asked of the host, and kept until acted on. Only the console
// hears it (a script's run is stopped by ending its worker), so a script's statements
// do not call out to the host for it.
bool ctrl_c_pending() {
    if (seam.statements_stop_on_ctrl_c && kivo_host_take_interrupt() != 0) seam.ctrl_c = true;
    return seam.ctrl_c;
}

// The worker hears Ctrl+C only between two of its tasks: a long statement lets it in
// every 50 ms. Only where Ctrl+C can stop a statement, so a script runs undisturbed.
constexpr int STATEMENTS_PER_CLOCK_LOOK = 1024;
constexpr double YIELD_EVERY_MS = 50;
void let_host_in() {
    if (!seam.statements_stop_on_ctrl_c || ++seam.statements_since_check < STATEMENTS_PER_CLOCK_LOOK) return;
    seam.statements_since_check = 0;
    double now = emscripten_get_now();
    if (now - seam.last_yield < YIELD_EVERY_MS) return;
    kivo_host_yield();
    seam.last_yield = emscripten_get_now();
}

constexpr int KEPT_BYTES = 8192;

}  // namespace

namespace {

// The host's clock in 64 bits: `long` has 32 here, and would stop at 2038. kivo
// --horloge fixes it, as natively, so that the draws are the native ones.
std::int64_t host_seconds() {
    if (platform().clock_fixed) return platform().fixed_clock;
    return static_cast<std::int64_t>(kivo_host_seconds());
}

}  // namespace

// Past 2038 the seconds wrap, as a 32-bit time_t does; nothing in this build but the
// generator's seed reads the clock, and that one is taken from the 64-bit value.
long clock_seconds() {
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(host_seconds())));
}

void skip_pauses(bool skip) {
    seam.pauses_skipped = skip;
}

void pause_microseconds(std::uint64_t microseconds) {
    if (microseconds == 0 || seam.pauses_skipped) return;
    // What was printed before the pause is on screen during it, as on a terminal.
    flush_output();
    kivo_host_pause(static_cast<double>(microseconds));
    // Ctrl+C ends a pause at once.
    stop_if_interrupted();
}

void reseed_random() {
    // srand(time(NULL)) natively: the low 32 bits of the 64-bit time.
    seam.generator.seed(static_cast<unsigned>(static_cast<std::uint64_t>(host_seconds())));
    seam.seeded = true;
}

int draw_random() {
    int dictated = kivo_host_draw();
    if (dictated >= 0) return dictated;
    if (!seam.seeded) {
        seam.generator.seed(1);
        seam.seeded = true;
    }
    return seam.generator.next();
}

// Standard input is the host's: nothing to prepare.
void prepare_input() {}

bool read_line(std::string& line) {
    flush_output();
    char buffer[KEPT_BYTES];
    int length = kivo_host_read_line(buffer, KEPT_BYTES);
    if (length == -2) stop_if_interrupted();
    if (length < 0) {
        line.clear();
        return false;
    }
    line.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// The host's streams are always open. Its C library buffers standard output by line
// whatever it is; a file or a pipe is written in blocks natively, and so it is here
// (the console, a terminal, keeps its lines).
void guard_standard_streams() {
    if (isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

namespace {

// A write the host refused (the Node runner's closed pipe or full disk) comes back
// as its errno: said once on standard error, as the native seam says it.
bool output_failed() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return false;
    report_output_error(errno);
    return true;
}

}  // namespace

bool host_is_page() {
    return kivo_host_help_in_page() != 0;
}

void flush_output() {
    if (output_failed()) std::_Exit(1);
}

bool output_written() {
    return !output_failed();
}

bool input_read() {
    return true;
}

// No signals here: the page stops a script by ending its worker. At its console a
// Ctrl+C comes from the host and stops the statement, as at a native terminal.
void catch_interrupts() {}

int interrupt_requested() {
    return ctrl_c_pending() ? SIGINT : 0;
}

void stop_if_interrupted() {
    let_host_in();
    if (!ctrl_c_pending()) return;
    seam.ctrl_c = false;
    if (seam.statements_stop_on_ctrl_c) throw Interrupted{};
    flush_output();
    std::exit(128 + SIGINT);
}

void stop_statements_on_ctrl_c() {
    seam.statements_stop_on_ctrl_c = true;
}

bool wait_for_input(int) {
    return true;
}

bool take_ctrl_c() {
    if (!ctrl_c_pending()) return false;
    seam.ctrl_c = false;
    return true;
}

// No child program runs here.
void note_ctrl_c() {}

// The page's terminal shows nothing of its own for Ctrl+C: the interpreter writes "^C".
bool terminal_shows_ctrl_c() {
    return false;
}

void add_exit_cleanup(void (*)()) {}
