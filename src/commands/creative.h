#pragma once
// Creative commands: drawings, styled text, the colour palette, and creatures as
// data rows (a creature told from the user's text, a sheet of drawn statistics).
#include <cstddef>

#include "commands/narration.h"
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

// One word drawn from six, shown after its label.
struct Trait {
    const char* before;
    const char* words[6];
};

constexpr std::size_t CREATURE_TRAITS = 3;

// The opening told from the user's text; then, after one reseed, a draw per trait
// and the power draw, and the portrait between two rules.
struct Creature {
    Narrative opening;
    const char* birth;
    const char* rule;
    const char* text_label;  // before the user's text again
    Trait traits[CREATURE_TRAITS];
    Draw power = {};            // nothing drawn or shown without a modulus
    Reading power_reading = {};
    const char* facts[3] = {};
    const char* closing = nullptr;
    const char* closing_end = nullptr;  // when set, the closing line holds the user's text before it
};

extern const Creature pet_creature, titan_creature;
void run_creature(Statement& statement);

struct Stat {
    const char* before;
    Draw draw;
};

constexpr std::size_t SHEET_STATS = 6;

// Six statistics drawn after one reseed, their total (shown divided), and a band
// chosen by the exact total.
struct StatSheet {
    const char* title;
    const char* heading;
    const char* rule;
    Stat stats[SHEET_STATS];
    Reading total;
    int total_divisor = 1;
    Band bands[3] = {};
    const char* closing = nullptr;
};

extern const StatSheet pet_stats, titan_stats;
void run_stat_sheet(Statement& statement);
