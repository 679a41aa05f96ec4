#pragma once
// kivo --dap: a Debug Adapter Protocol server over standard input and output. It runs
// the script in a child process of its own, whose standard output and error become
// `output` events and whose keyboard input is what the debug console sends while the
// script runs; the child stops where the client asks (see debuggee.h).
#include <functional>

#include "interp/state.h"

namespace dap {

// Runs the script `path` in `state` (in the child, from its working folder) with the
// given observer installed; returns the run's status.
using ScriptRunner = std::function<int(State& state, const char* path, StatementHooks& hooks)>;

// Serves until the client disconnects or the input ends. 0 after a disconnect, 1 at an
// end of input without one, 2 when the adapter is not built in.
int run_debug_adapter(State& state, const ScriptRunner& run);

}  // namespace dap
