#pragma once
// How many checks of an exercise have failed in a row, kept per exercise file so that
// each new failure shows one more hint. Kept in $XDG_STATE_HOME/kivo/indices (else
// ~/.local/state/kivo/indices), one line per exercise: "<count>\t<absolute path>".
#include <string>

// The count after this check: one more after a failure, 0 after a success (the entry is
// dropped). When the file cannot be read or written, a failure counts as the first.
int record_attempt(const std::string& exercise_path, bool passed);
