#pragma once
// Mini-games, board displays and random draws.
#include "interp/command.h"

// ki.random.txt draws among its first RANDOM_TEXT_SLOTS texts, each kept in a field
// of RANDOM_TEXT_SIZE bytes; ki.pendu keeps its word in PENDU_WORD_SIZE.
constexpr int RANDOM_TEXT_SLOTS = 10;
constexpr std::size_t RANDOM_TEXT_SIZE = 500;
constexpr std::size_t PENDU_WORD_SIZE = 500;

// Past this the grid no longer fits a terminal and a huge size would print for hours.
constexpr int MEMORY_MAX_SIZE = 100;

// Random draws.
void handle_nombre_random(Statement& statement);
void handle_random_txt(Statement& statement);

// Games that read the keyboard.
void handle_quizz(Statement& statement);
void handle_dice(Statement& statement);
void handle_rock_leaf(Statement& statement);
void handle_devine_number(Statement& statement);

// Starting boards.
void handle_puissance4(Statement& statement);
void handle_pendu(Statement& statement);
void handle_worldgame(Statement& statement);
void handle_snake(Statement& statement);
void handle_tictac(Statement& statement);
void handle_memory(Statement& statement);
