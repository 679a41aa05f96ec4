#pragma once
// Story presentation: a passage typed out in pink and an epilogue box.
#include "interp/command.h"
void handle_histoire_recit(Statement& statement);
void handle_histoire_end(Statement& statement);
