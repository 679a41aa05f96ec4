#pragma once
// Terminal play: the seven-option menu and the in-place replacement of a line.
#include "interp/command.h"

// The longest wait of ki.modifie.console, in milliseconds.
constexpr int MAX_DELAI_MS = 2147483;

// Draws the menu under the title, reads one answer line and prints the option chosen.
void handle_interactive(Statement& statement);

// (first text, delay in ms, replacement): prints, waits, then rewrites the same line.
void handle_modifie_console(Statement& statement);
