#pragma once
// Creative commands: drawings, styled text, the colour palette and creatures.
#include "interp/command.h"

// Every line containing "ki.draw" lands here; the drawing is picked from the line itself.
void handle_draw(Statement& statement);
void handle_jolie_txt(Statement& statement);
void handle_palette(Statement& statement);

void draw_heart();
void draw_tree();
void draw_dog();
void draw_horse();
void draw_goat();
void draw_sheep();
void draw_bird();
void draw_fish();

void handle_own_pet(Statement& statement);
void handle_own_titan(Statement& statement);
void handle_nombre_pet(Statement& statement);
void handle_nombre_titan(Statement& statement);
