// Placeholder until this family is built: every command is an unknown name.
#include "commands/music.h"

#include "core/args.h"

void handle_rythme_convertir(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_renvoie_gamme(char*) { kivo_error("Fonction Kivo non implémentée"); }
void handle_obtenir_gamme(char*) { kivo_error("Fonction Kivo non implémentée"); }
