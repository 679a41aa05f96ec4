#pragma once
// One run of a learner's script for one test, as an untrusted program: a fresh
// interpreter process (no shell) in its own empty private folder, in its own process
// group, confined when the machine allows it (see confinement_refusal), with the test's
// keyboard lines on standard input, a time limit and a cap on what it may print. The
// folder and every process it started are gone on return.
#include <cstddef>
#include <string>

#include "exercise/kex.h"

struct RunLimits {
    double seconds = 10;                 // wall-clock time for one test
    std::size_t output_bytes = 1 << 20;  // standard output kept; more stops the run
    bool allow_c = false;                // ki.execute.c and ki.package.charge run
    bool confined = false;               // confinement_refusal() was empty
    bool explain = false;                // --expliquer: the run's explanations are kept
};

enum class RunEnd {
    exited,       // ended by itself (any status): its output is compared
    timed_out,    // still running at the limit
    crashed,      // ended by a signal
    too_talkative,  // printed more than the cap
    not_started,  // the folder, a file or the process could not be made (`detail`)
    interrupted,  // the grader itself was asked to stop (Ctrl-C, SIGTERM)
};

struct RunResult {
    RunEnd end = RunEnd::not_started;
    std::string output;
    int signal = 0;
    std::string detail;
    std::string explanations;  // its standard error with --expliquer (EXPLANATION_BYTES at most)
};

inline constexpr std::size_t EXPLANATION_BYTES = 16384;

// The running interpreter's own file, for its children: /proc/self/exe, else argv[0]
// when it names a path. Empty when neither is found.
std::string interpreter_path(const char* argv0);

// Called once, before the first run: makes the process the parent of the programs its
// runs leave behind (reaped by run_test), and removes the kivo_exercice_* folders that
// graders killed outright left in the temporary folder (ours only, and only once their
// grader is gone: its pid no longer runs and its lock on the folder is free).
void prepare_runs();

// Empty when every test can run confined, else why not, in French. Confined, a test runs
// in its own user, PID and network namespaces and its own view of the folders (its private
// folder mounted on /tmp, which is its working and temporary folder), under a Landlock rule
// set that writes only there and reads only the system's programs and libraries, with no
// new privileges, a memory, CPU and process cap, and dies with its grader. The grader as
// root runs its tests as uid 65534, so that the process cap holds. Probes at each call.
std::string confinement_refusal();

// Runs `interpreter --sans-couleur --rapide --fichiers-du-dossier [--sans-c] [--expliquer] [--horloge N] script.ki` where
// script.ki holds `script` and the exercise's files lie beside it. Confined when
// limits.confined; with allow_c and without it, nothing runs (not_started).
RunResult run_test(const std::string& interpreter, const std::string& script, const Exercise& exercise,
                   const ExerciseTest& test, const RunLimits& limits);
