#pragma once
// Console output, text joining and the colour table.

constexpr int COLOR_NAME_SIZE = 20;
extern char current_color[COLOR_NAME_SIZE];

// Prints the ANSI sequence of a colour name of the table, or nothing.
void apply_color(const char* color);
void reset_color();

// Joins the '+'-separated pieces of `input` (quoted texts and variables) with single spaces.
// Returns nullptr, after a message, when the input or the joined text does not fit its buffer.
// The result lives until the next call.
const char* process_string_with_variables(const char* input);

void handle_console(char* line);
void handle_color_console(char* line);
void handle_delai(char* line);
