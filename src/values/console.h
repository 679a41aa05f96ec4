#pragma once
// Console output, text joining and the colour table.
#include "interp/command.h"
#include "interp/state.h"


// Prints the ANSI sequence of a colour name of the table, or nothing.
void apply_color(const char* color);
void reset_color();

// The field a joined text is read in, terminator included: ki.console's row refuses longer.
constexpr std::size_t JOIN_INPUT_SIZE = 500;

// Joins the '+'-separated pieces of `input` (quoted texts and variables) with single spaces.
// `input` fits JOIN_INPUT_SIZE. Returns nullptr, after a message, when the joined text does
// not fit its buffer.
// The result lives in the state until the next call.
const char* process_string_with_variables(State& state, const char* input);

void handle_console(Statement& statement);
void handle_color_console(Statement& statement);
void handle_delai(Statement& statement);
