// Placeholder until this family is built: every command is an unknown name.
#include "commands/loops.h"

#include "core/args.h"

void handle_for_loop(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_while_loop(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_loop(char*) { kivo_error("Fonction Kivo non implémentée"); }
