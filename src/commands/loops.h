#pragma once
// Loop commands without a body, which report their iterations.
void handle_for_loop(char* line);
void handle_while_loop(char* line);
void handle_loop(char* line);
