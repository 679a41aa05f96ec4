#pragma once
// Tales and imagined-creation simulations: paced narration, some with a drawn ending.
#include "interp/command.h"
void handle_simulation_fairy(Statement& statement);
void handle_simulation_vampire(Statement& statement);
void handle_simulation_sirene(Statement& statement);
void handle_simulation_monster(Statement& statement);
void handle_simulation_monrobot(Statement& statement);
void handle_simulation_quantique(Statement& statement);
void handle_simulation_monunivers(Statement& statement);
void handle_simulation_timetravel(Statement& statement);
