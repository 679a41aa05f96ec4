#pragma once
// The inventory of ki.inventaire: named items added, used up, removed and listed.
#include "interp/command.h"

// Without parentheses: lists the items. Otherwise (action, nom[, type, description]).
void handle_inventaire(Statement& statement);
