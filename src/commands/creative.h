#pragma once
// Creative commands: drawings, styled text, the colour palette and creatures.
#include <cstddef>

#include "interp/command.h"

// A fixed ASCII drawing: the data of a ki.draw.<name> row, printed by handle_drawing.
struct Drawing {
    const char* const* lines;
    std::size_t line_count;
};

extern const Drawing heart_drawing;
extern const Drawing tree_drawing;
extern const Drawing dog_drawing;
extern const Drawing horse_drawing;
extern const Drawing goat_drawing;
extern const Drawing sheep_drawing;
extern const Drawing bird_drawing;
extern const Drawing fish_drawing;

void handle_drawing(Statement& statement);
void handle_draw_pers(Statement& statement);
// A line naming ki.draw but none of its forms.
void handle_draw(Statement& statement);
void handle_jolie_txt(Statement& statement);
void handle_palette(Statement& statement);

void handle_own_pet(Statement& statement);
void handle_own_titan(Statement& statement);
void handle_nombre_pet(Statement& statement);
void handle_nombre_titan(Statement& statement);
