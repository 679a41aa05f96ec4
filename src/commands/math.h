#pragma once
// Mathematics commands.
#include "interp/command.h"
void handle_math_median(Statement& statement);
void handle_math_moyenne(Statement& statement);
void handle_math_cube(Statement& statement);
void handle_math_carre(Statement& statement);
void handle_math_racine(Statement& statement);
void handle_math_degres(Statement& statement);
void handle_thales(Statement& statement);
void handle_pytha(Statement& statement);
