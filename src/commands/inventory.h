#pragma once
// The inventory of ki.inventaire: named items added, used up, removed and listed.

constexpr int MAX_INVENTAIRE_ITEMS = 50;
constexpr int INVENTAIRE_NOM_SIZE = 50;
constexpr int INVENTAIRE_TYPE_SIZE = 30;
constexpr int INVENTAIRE_DESCRIPTION_SIZE = 100;

struct InventaireItem {
    char nom[INVENTAIRE_NOM_SIZE];
    char type[INVENTAIRE_TYPE_SIZE];
    char description[INVENTAIRE_DESCRIPTION_SIZE];
    int quantite;
    int actif;
};

// Without parentheses: lists the items. Otherwise (action, nom[, type, description]).
void handle_inventaire(char* line);
