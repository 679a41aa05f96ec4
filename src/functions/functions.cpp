// Placeholder until the function registry is built.
#include "functions/functions.h"

#include "core/args.h"

void handle_fonction(char*) { kivo_error("Fonction Kivo non implémentée"); }
int find_kivo_function(const char*) { return -1; }
void execute_kivo_function(const char*, const char*) { kivo_error("Fonction Kivo non trouvée"); }
