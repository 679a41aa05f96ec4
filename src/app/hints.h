#pragma once
// Short hints for a learner, printed on standard error, and only when standard error
// is a terminal: standard output stays byte for byte what it always was.
#include <string>
#include <vector>

#include "interp/state.h"

// The hints for a statement line, worked out before it runs (it is cut in place when
// it runs). `typed_at_prompt` adds the prompt's own rule about "exit".
std::vector<std::string> hints_for(const State& state, const std::string& line, bool typed_at_prompt);

// The names of the table nearest to `word` (by edit distance), when one is near enough.
std::vector<std::string> nearest_commands(const State& state, const std::string& word);
