#pragma once
// Tales and imagined-creation simulations: paced narration, some with a drawn ending.
void handle_simulation_fairy(char* line);
void handle_simulation_vampire(char* line);
void handle_simulation_sirene(char* line);
void handle_simulation_monster(char* line);
void handle_simulation_monrobot(char* line);
void handle_simulation_quantique(char* line);
void handle_simulation_monunivers(char* line);
void handle_simulation_timetravel(char* line);
