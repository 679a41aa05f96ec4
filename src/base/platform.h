#pragma once
// The one seam between the interpreter and its host: the clock, the pauses, the
// random generator and the user's input lines. A build for another host (a browser)
// supplies its own platform.cpp; the test suite interposes time/usleep/nanosleep beneath this one.
#include <cstdint>
#include <string>

// Current clock time in whole seconds since the epoch.
long clock_seconds();

// Suspends the interpreter; any count, however large, pauses the whole time.
void pause_microseconds(std::uint64_t microseconds);

// Seeds the C library generator from the clock (done before a command's first draw).
void reseed_random();

// One value of the C library generator, 0 to RAND_MAX.
int draw_random();

// Called once before the first statement. Standard input is shared with the C
// programs that ki.execute.c runs, so no more than the line read is ever consumed:
// lines meant for them are never swallowed ahead of time (a file or a pipe is looked
// into ahead without consuming; a terminal is read a byte at a time).
void prepare_input();

// Reads one line the user typed (or piped), without its newline, after flushing
// standard output. False at end of input when nothing was read. The whole line is
// consumed, whatever its length.
bool read_line(std::string& line);
