#pragma once
// The one seam between the interpreter and its host: the clock, the pauses, the
// random generator and the user's input lines. A build for another host (a browser)
// supplies its own platform.cpp; the test suite interposes time/usleep/nanosleep beneath this one.
#include <cstdint>
#include <string>

// Current clock time in whole seconds since the epoch.
long clock_seconds();

// Suspends the interpreter; any count, however large, pauses the whole time.
// A caught signal is acted on at once (see stop_if_interrupted).
void pause_microseconds(std::uint64_t microseconds);

// With true, every later pause returns at once (kivo --rapide); the output is the same.
void skip_pauses(bool skip);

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

// Makes sure descriptors 0, 1 and 2 are open before anything else opens a file: a
// closed one would be taken by the next file opened (a C source, a capture file),
// and the output meant for it would land there. A closed output is held by a
// descriptor that refuses writes, so that the failure is seen and reported.
void guard_standard_streams();

// True in the page, which has no kivo command: the help there is its own.
bool host_is_page();

// Flushes standard output. After a write error (a full disk, a closed output) it
// reports one line on standard error and exits with status 1, after the clean-ups.
void flush_output();

// The same check for the end of the run: true when all output was written, else
// reports the error like flush_output and returns false.
bool output_written();

// True unless reading standard input failed (a directory given as input, a descriptor
// open for writing only): then one line on standard error says why, and the run
// ends with status 1 instead of taking the failure for the end of the input.
bool input_read();

// SIGINT, SIGTERM and SIGHUP outside a prompt on a terminal: the handler only records
// the signal, so a pause or a read in progress returns at once (a line that never
// ends is read in pieces, and the signal is looked at between them), and the
// interpreter then stops at the next safe point: what it printed is flushed, the
// clean-ups run, and it exits with 128 + the signal (130, 143, 129). A signal ignored
// at start stays ignored.
void catch_interrupts();

// The signal caught (SIGINT, SIGTERM or SIGHUP) and not yet acted on, or 0.
int interrupt_requested();

// Acts on a caught signal: flush, clean-ups, exit 128 + signal. Without one, returns.
// At a prompt on a terminal Ctrl-C throws Interrupted instead (see below).
void stop_if_interrupted();

// Thrown by stop_if_interrupted() for Ctrl-C once stop_statements_on_ctrl_c() was
// called; the prompt catches it, and the session goes on with everything it holds.
struct Interrupted {};

// At a prompt on a terminal, after catch_interrupts(): from then on Ctrl-C stops the
// statement, not the session. SIGTERM and SIGHUP still end the run.
void stop_statements_on_ctrl_c();

// Waits until `fd` has input, or a signal is caught. A signal caught before the wait
// ends it as well as one during it (checked with the signals held, then waited for
// with ppoll), so none slips in between the check and the wait. False when a signal
// is pending or the wait failed; the caller then reads the flag.
bool wait_for_input(int fd);

// True when Ctrl-C is pending, which it then no longer is: the line editor saw it, or
// it came after the last pause or read of a statement.
bool take_ctrl_c();

// A child program ended by Ctrl-C (the interpreter ignores it meanwhile): at a prompt on
// a terminal the statement that started it stops too. Elsewhere nothing changes.
void note_ctrl_c();

// True when the terminal shows "^C" itself as Ctrl-C is pressed (ECHO and ECHOCTL on
// standard input), so that the interpreter does not show a second one.
bool terminal_shows_ctrl_c();

// Registers a clean-up for an interrupted or failed run (latest first, at most 8).
// They also run when anything calls exit() (a C package may), each at most once.
void add_exit_cleanup(void (*cleanup)());
