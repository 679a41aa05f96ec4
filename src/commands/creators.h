#pragma once
// Creators that stage a game, a chatbot or an exercise around the user's words,
// and the fixed school exercises (rows of text run by run_narrative).
#include "commands/narration.h"
#include "interp/command.h"

void handle_owngame(Statement& statement);
void handle_create_robot(Statement& statement);

extern const Narrative exercise_creation;
extern const Narrative pgi_exercise, treso_exercise, math_exercise, histoire_exercise, mana_exercise;
