// Placeholder until this family is built: every command is an unknown name.
#include "commands/math.h"

#include "core/args.h"

void handle_math_median(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_math_moyenne(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_math_cube(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_math_carre(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_math_racine(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_math_degres(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_thales(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_pytha(char*) { kivo_error("Fonction Kivo non implémentée"); }
