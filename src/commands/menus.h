#pragma once
// Terminal play: the seven-option menu and the in-place replacement of a line.
#include "interp/command.h"

// Draws the menu under the title, reads one answer line and prints the option chosen.
void handle_interactive(Statement& statement);

// (first text, delay in ms, replacement): prints, waits, then rewrites the same line.
void handle_modifie_console(Statement& statement);
