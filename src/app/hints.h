#pragma once
// The names of the table a learner may have meant, for the help (kivo --aide ki.consol).
// The slips of a statement are the explanations' (app/explain.h), in the checker's words.
#include <string>
#include <vector>

#include "interp/state.h"

// The names of the table nearest to `word` (by edit distance), when one is near enough.
std::vector<std::string> nearest_commands(const State& state, const std::string& word);
