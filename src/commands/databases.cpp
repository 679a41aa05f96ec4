// Placeholder until this family is built: every command is an unknown name.
#include "commands/databases.h"

#include "core/args.h"

void handle_db(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_send_db(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_util_db(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_supp_db(char*) { kivo_error("Fonction Kivo non implémentée"); }
