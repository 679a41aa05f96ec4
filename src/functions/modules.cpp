// Placeholder until module files are built.
#include "functions/modules.h"

#include "core/args.h"

void handle_lire_module(char*) { kivo_error("Fonction Kivo non implémentée"); }
void load_kivo_module(const char*) {}
