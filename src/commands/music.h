#pragma once
// Music theory commands: tempo conversion, scale catalogue, scale identification.
#include "interp/command.h"
void handle_rythme_convertir(Statement& statement);
void handle_renvoie_gamme(Statement& statement);
void handle_obtenir_gamme(Statement& statement);
