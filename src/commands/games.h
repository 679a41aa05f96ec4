#pragma once
// Mini-games, board displays and random draws.

// Random draws.
void handle_nombre_random(char* line);
void handle_random_txt(char* line);

// Games that read the keyboard.
void handle_quizz(char* line);
void handle_dice(char* line);
void handle_rock_leaf(char* line);
void handle_devine_number(char* line);

// Starting boards.
void handle_puissance4(char* line);
void handle_pendu(char* line);
void handle_worldgame(char* line);
void handle_snake(char* line);
void handle_tictac(char* line);
void handle_memory(char* line);

// Decimal integer at the start of a typed line (blanks skipped, optional sign);
// beyond the int range it saturates, and a line without a number gives 0.
int typed_number(const char* text);
