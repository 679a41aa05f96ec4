#pragma once
// Kivo's command table: every row the dispatcher can choose, in search order.
#include <span>

#include "interp/command.h"
#include "interp/state.h"

std::span<const Command> kivo_commands();

// Hands the table to a fresh state.
void install_kivo_commands(State& state);
