#pragma once
// Mathematics commands.
#include "interp/command.h"
void handle_math_median(Statement& statement);
void handle_math_moyenne(Statement& statement);

// ki.math.carre and ki.math.cube: one handler, the power in the row's data.
struct Power;
extern const Power square_power, cube_power;
void handle_math_power(Statement& statement);

void handle_math_racine(Statement& statement);
void handle_math_degres(Statement& statement);
void handle_thales(Statement& statement);
void handle_pytha(Statement& statement);
