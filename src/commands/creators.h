#pragma once
// Creators that stage a game, a chatbot or an exercise around the user's words,
// and the fixed school exercises.
#include "interp/command.h"
void handle_owngame(Statement& statement);
void handle_create_robot(Statement& statement);
void handle_exercice_create(Statement& statement);
void handle_exercice_gest_pgi(Statement& statement);
void handle_exercice_gest_treso(Statement& statement);
void handle_exercice_math(Statement& statement);
void handle_exercice_histoire(Statement& statement);
void handle_exercice_mana(Statement& statement);
