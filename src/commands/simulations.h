#pragma once
// Narrated simulations with a drawn outcome, the duel and the atom simulation.
#include "commands/narration.h"
#include "interp/command.h"

extern const Narrative bac_simulation, sciences_simulation, clone_simulation, tech_simulation, ia_simulation,
    conscient_simulation, iawork_simulation;

void handle_simulation_combat(Statement& statement);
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

// What ki.simulation.atomes looks its element up in.
extern const Lookup element_lookup;

// Electron counts of the shown shells (at most four), in order; returns how many.
int shell_configuration(int electrons, int counts[4]);
