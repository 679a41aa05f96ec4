#include "base/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "base/input.h"

long clock_seconds() {
    return static_cast<long>(std::time(nullptr));
}

void pause_microseconds(std::uint64_t microseconds) {
    if (microseconds == 0) return;
    if (microseconds < 1000000) {
        usleep(static_cast<useconds_t>(microseconds));
        return;
    }
    // usleep takes 32 bits and may refuse a second or more: longer pauses use a timespec.
    timespec request{};
    request.tv_sec = static_cast<time_t>(microseconds / 1000000);
    request.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

void reseed_random() {
    std::srand(static_cast<unsigned>(clock_seconds()));
}

int draw_random() {
    return std::rand();
}

void prepare_input() {
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

bool read_line(std::string& line) {
    std::fflush(stdout);
    return read_input_line(stdin, line);
}
