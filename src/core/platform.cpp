#include "core/platform.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

long clock_seconds() {
    return static_cast<long>(std::time(nullptr));
}

void pause_microseconds(std::uint64_t microseconds) {
    // usleep takes 32 bits and may refuse a second or more: pause in slices.
    constexpr std::uint64_t slice = 500000;
    while (microseconds > 0) {
        std::uint64_t step = microseconds < slice ? microseconds : slice;
        usleep(static_cast<useconds_t>(step));
        microseconds -= step;
    }
}

void reseed_random() {
    std::srand(static_cast<unsigned>(clock_seconds()));
}

int draw_random() {
    return std::rand();
}
