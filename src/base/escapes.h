#pragma once
// Whether the interpreter writes terminal escape sequences (colours, line clearing).
// kivo --sans-couleur and a non-empty NO_COLOR turn them off; every other byte stays.

void set_escapes_enabled(bool enabled);

// The sequence itself, or "" when escapes are off.
const char* escape(const char* sequence);
