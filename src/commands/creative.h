#pragma once
// Creative commands: drawings, styled text, the colour palette and creatures.

// Every line containing "ki.draw" lands here; the drawing is picked from the line itself.
void handle_draw(char* line);
void handle_jolie_txt(char* line);
void handle_palette(char* line);

void draw_heart();
void draw_tree();
void draw_dog();
void draw_horse();
void draw_goat();
void draw_sheep();
void draw_bird();
void draw_fish();

void handle_own_pet(char* line);
void handle_own_titan(char* line);
void handle_nombre_pet(char* line);
void handle_nombre_titan(char* line);
