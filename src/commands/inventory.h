#pragma once
// The inventory of ki.inventaire: named items added, used up, removed and listed.
#include "interp/command.h"

// The arguments of ki.inventaire(ajouter, ...), which the row's signature leads to.
extern const Signature inventory_add_signature;

// What ki.inventaire looks its action up in.
extern const Lookup inventory_action_lookup;

// Without parentheses: lists the items. Otherwise (action, nom[, type, description]).
void handle_inventaire(Statement& statement);
