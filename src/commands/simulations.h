#pragma once
// Narrated simulations with a drawn outcome, and the atom simulation.
#include "interp/command.h"

void handle_simulation_bac(Statement& statement);
void handle_simulation_combat(Statement& statement);
void handle_simulation_sciences(Statement& statement);
void handle_simulation_clone(Statement& statement);
void handle_simulation_tech(Statement& statement);
void handle_simulation_iawork(Statement& statement);
void handle_simulation_ia(Statement& statement);
void handle_simulation_conscient(Statement& statement);
void handle_simulation_atomes(Statement& statement);

struct Element {
    const char* nom;
    const char* symbole;
    int protons;
    int neutrons;
    int electrons;
    const char* proprietes;
};

constexpr int ELEMENT_COUNT = 26;
extern const Element elements[ELEMENT_COUNT];

// The first element whose name or symbol equals `text`, ASCII letters compared
// without case; nullptr when none does.
const Element* find_element(const char* text);

// Electron counts of the shown shells (at most four), in order; returns how many.
int shell_configuration(int electrons, int counts[4]);
