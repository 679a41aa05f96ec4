#pragma once
// Inline C snippets compiled and run on the spot.
void handle_execute_c(char* line);
