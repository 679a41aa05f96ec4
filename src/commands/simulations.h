#pragma once
// Narrated simulations with a drawn outcome, and the atom simulation.

void handle_simulation_bac(char* line);
void handle_simulation_combat(char* line);
void handle_simulation_sciences(char* line);
void handle_simulation_clone(char* line);
void handle_simulation_tech(char* line);
void handle_simulation_iawork(char* line);
void handle_simulation_ia(char* line);
void handle_simulation_conscient(char* line);
void handle_simulation_atomes(char* line);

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
