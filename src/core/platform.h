#pragma once
// The one seam between the interpreter and the clock, the pauses and the
// random generator; the test suite interposes time/usleep/nanosleep beneath it.
#include <cstdint>

// Current clock time in whole seconds since the epoch.
long clock_seconds();

// Suspends the interpreter; any count, however large, pauses the whole time.
void pause_microseconds(std::uint64_t microseconds);

// Seeds the C library generator from the clock (done before a command's first draw).
void reseed_random();

// One value of the C library generator, 0 to RAND_MAX.
int draw_random();
