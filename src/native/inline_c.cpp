// Placeholder until this family is built: every command is an unknown name.
#include "native/inline_c.h"

#include "core/args.h"

void handle_execute_c(char*) { kivo_error("Fonction Kivo non implémentée"); }
