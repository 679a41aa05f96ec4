#pragma once
// Whether the interpreter writes terminal escape sequences (colours, line clearing).
// kivo --sans-couleur and a non-empty NO_COLOR turn them off; every other byte stays.
#include <string>
#include <string_view>

void set_escapes_enabled(bool enabled);

// The sequence itself, or "" when escapes are off.
const char* escape(const char* sequence);

// A text from a script, a file name or the command line, as the interpreter's own
// messages show it: control characters (C0, DEL and, in UTF-8, C1 such as U+009B, a
// one-character CSI) are written \xNN, byte by byte, so that none can drive the
// terminal. Every other byte, UTF-8 or not, stays.
std::string visible_text(std::string_view text);
// The same, appended to `out`: the runs of plain bytes go in whole.
void append_visible_text(std::string& out, std::string_view text);
