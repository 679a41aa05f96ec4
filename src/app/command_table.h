#pragma once
// Kivo's command table: every row the dispatcher can choose, in search order.
#include <span>

#include "interp/command.h"
#include "interp/state.h"

std::span<const Command> kivo_commands();

// "ki." and "kiv." end the table as catch-alls: they are no command of their own.
bool is_catch_all(const Command& row);

// Hands the table to a fresh state.
void install_kivo_commands(State& state);
