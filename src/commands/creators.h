#pragma once
// Creators that stage a game, a chatbot or an exercise around the user's words,
// and the fixed school exercises.
void handle_owngame(char* line);
void handle_create_robot(char* line);
void handle_exercice_create(char* line);
void handle_exercice_gest_pgi(char* line);
void handle_exercice_gest_treso(char* line);
void handle_exercice_math(char* line);
void handle_exercice_histoire(char* line);
void handle_exercice_mana(char* line);
