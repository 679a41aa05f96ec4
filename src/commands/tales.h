#pragma once
// Tales and imagined creations: rows of paced narration, most with a drawn ending,
// and the time trip, whose ending follows its length.
#include "commands/narration.h"
#include "interp/command.h"

// How far the time trip goes, in years.
constexpr int MIN_TRIP_YEARS = 1;
constexpr int MAX_TRIP_YEARS = 15;

extern const Narrative fairy_tale, vampire_tale, sirene_tale, monster_tale;
extern const Narrative robot_creation, quantum_creation, universe_creation;

void handle_simulation_timetravel(Statement& statement);
