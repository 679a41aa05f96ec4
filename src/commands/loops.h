#pragma once
// Loop commands without a body, which report their iterations.
#include "interp/command.h"
void handle_for_loop(Statement& statement);
void handle_while_loop(Statement& statement);
void handle_loop(Statement& statement);
