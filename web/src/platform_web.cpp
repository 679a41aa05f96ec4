// The platform seam in the browser and under Node: the host script (the page's
// worker, or the test runner) owns the clock, the pauses and the keyboard. Waiting
// on the host suspends the interpreter through Asyncify, so a pause really pauses
// and a read really waits for the line typed in the terminal.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/platform.h"

// Each host call may answer at once or later (a promise); Asyncify unwinds only then.
EM_JS(double, kivo_host_seconds, (), { return Module.kivoHost.seconds(); });

EM_JS(void, kivo_host_pause, (double microseconds), {
    return Asyncify.handleSleep(function(wakeUp) {
        var answer = Module.kivoHost.pause(microseconds);
        if (answer && typeof answer.then == "function") answer.then(function() { wakeUp(0); });
        else wakeUp(0);
    });
});

// Copies at most `capacity` bytes of the next line (without its newline) to `buffer`;
// the rest of a longer line is consumed. Returns the bytes copied, or -1 at end of input.
EM_JS(int, kivo_host_read_line, (char* buffer, int capacity), {
    return Asyncify.handleSleep(function(wakeUp) {
        function deliver(line) {
            if (line === null) return wakeUp(-1);
            var kept = line.subarray(0, capacity);
            HEAPU8.set(kept, buffer);
            wakeUp(kept.length);
        }
        var answer = Module.kivoHost.readLine();
        if (answer && typeof answer.then == "function") answer.then(deliver);
        else deliver(answer);
    });
});

// A draw the host dictates (the test runners' KIVO_TEST_DRAWS), or -1 for none.
EM_JS(int, kivo_host_draw, (), { return Module.kivoHost.draw ? Module.kivoHost.draw() : -1; });

namespace {

// The native C library's default generator (additive feedback over 31 words, as
// random(3) documents it), so that the same seed draws the same numbers here.
class AdditiveGenerator {
public:
    void seed(unsigned seed_value) {
        if (seed_value == 0) seed_value = 1;
        state_[0] = static_cast<std::int32_t>(seed_value);
        std::int64_t word = seed_value;
        for (int i = 1; i < DEGREE; ++i) {
            // 16807 * word mod (2^31 - 1) without overflow (Schrage's method).
            std::int64_t high = word / 127773;
            std::int64_t low = word % 127773;
            word = 16807 * low - 2836 * high;
            if (word < 0) word += 2147483647;
            state_[i] = static_cast<std::int32_t>(word);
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
};
WebSeam seam;

constexpr int KEPT_BYTES = 8192;

}  // namespace

long clock_seconds() {
    return static_cast<long>(kivo_host_seconds());
}

void skip_pauses(bool skip) {
    seam.pauses_skipped = skip;
}

void pause_microseconds(std::uint64_t microseconds) {
    if (microseconds == 0 || seam.pauses_skipped) return;
    // What was printed before the pause is on screen during it, as on a terminal.
    flush_output();
    kivo_host_pause(static_cast<double>(microseconds));
}

void reseed_random() {
    seam.generator.seed(static_cast<unsigned>(clock_seconds()));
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
    if (length < 0) {
        line.clear();
        return false;
    }
    line.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// The host's streams are always open and its output cannot fail: flushing is all.
void guard_standard_streams() {}

void flush_output() {
    std::fflush(stdout);
}

bool output_written() {
    return std::fflush(stdout) == 0;
}

bool input_read() {
    return true;
}

// No signals here: the page stops a run by ending its worker, so nothing is ever
// interrupted from inside and no clean-up is ever due.
void catch_interrupts() {}

int interrupt_requested() {
    return 0;
}

void stop_if_interrupted() {}

// Nor is there a terminal of the interpreter's own: the page's terminal echoes and stops.
void stop_statements_on_ctrl_c() {}

bool take_ctrl_c() {
    return false;
}

void note_ctrl_c() {}

bool terminal_shows_ctrl_c() {
    return false;
}

void add_exit_cleanup(void (*)()) {}
