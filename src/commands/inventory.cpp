#include "commands/inventory.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/args.h"

namespace {

// Slots are filled in order and never reused: a used-up item keeps its place and number.
InventaireItem inventaire_kivo[MAX_INVENTAIRE_ITEMS];
int inventaire_count = 0;

constexpr std::size_t MAX_PIECES = 4;
const char* const SEPARATOR = "════════════════════════════════════";

void list_inventaire() {
    std::printf("🎒 INVENTAIRE KIVO v6.0 🎒\n");
    std::printf("%s\n", SEPARATOR);
    if (inventaire_count == 0) std::printf("Inventaire vide\n");
    for (int i = 0; i < inventaire_count; ++i) {
        const InventaireItem& item = inventaire_kivo[i];
        if (item.actif == 0) continue;
        std::printf("[%d] %s (%s) x%d\n", i + 1, item.nom, item.type, item.quantite);
        std::printf("    Description: %s\n", item.description);
    }
    std::printf("%s\n", SEPARATOR);
}

// First active slot with exactly this name, or -1.
int find_item(const char* nom) {
    for (int i = 0; i < inventaire_count; ++i) {
        if (inventaire_kivo[i].actif != 0 && std::strcmp(inventaire_kivo[i].nom, nom) == 0) return i;
    }
    return -1;
}

// A text too long for its field is refused rather than cut, so two long names never merge.
bool fields_fit(const char* nom, const char* type, const char* description) {
    if (!fits_field(nom, INVENTAIRE_NOM_SIZE)) {
        kivo_error("Nom trop long pour l'inventaire (49 octets au maximum)");
        return false;
    }
    if (!fits_field(type, INVENTAIRE_TYPE_SIZE)) {
        kivo_error("Type trop long pour l'inventaire (29 octets au maximum)");
        return false;
    }
    if (!fits_field(description, INVENTAIRE_DESCRIPTION_SIZE)) {
        kivo_error("Description trop longue pour l'inventaire (99 octets au maximum)");
        return false;
    }
    return true;
}

void add_item(const std::vector<char*>& pieces) {
    if (pieces.size() < MAX_PIECES) {
        kivo_error("ajouter nécessite: nom, type, description");
        return;
    }
    if (inventaire_count >= MAX_INVENTAIRE_ITEMS) {
        std::printf("❌ Inventaire plein!\n");
        return;
    }
    const char* nom = pieces[1];
    const char* type = pieces[2];
    const char* description = pieces[3];
    if (!fields_fit(nom, type, description)) return;
    InventaireItem& item = inventaire_kivo[inventaire_count];
    copy_field(item.nom, sizeof item.nom, nom);
    copy_field(item.type, sizeof item.type, type);
    copy_field(item.description, sizeof item.description, description);
    item.quantite = 1;
    item.actif = 1;
    ++inventaire_count;
    std::printf("✅ %s ajouté à l'inventaire!\n", nom);
    std::printf("Type: %s\n", type);
    std::printf("Description: %s\n", description);
}

void use_item(const char* nom) {
    int index = find_item(nom);
    if (index < 0) {
        std::printf("❌ %s non trouvé dans l'inventaire\n", nom);
        return;
    }
    InventaireItem& item = inventaire_kivo[index];
    std::printf("⚡ Utilisation de: %s\n", nom);
    std::printf("📝 %s\n", item.description);
    --item.quantite;
    if (item.quantite <= 0) {
        item.actif = 0;
        std::printf("💨 %s consommé et retiré de l'inventaire\n", nom);
    }
}

void remove_item(const char* nom) {
    int index = find_item(nom);
    if (index < 0) {
        std::printf("❌ %s non trouvé dans l'inventaire\n", nom);
        return;
    }
    inventaire_kivo[index].actif = 0;
    std::printf("🗑️ %s supprimé de l'inventaire\n", nom);
}

}  // namespace

void handle_inventaire(char* line) {
    char* open = std::strchr(line, '(');
    char* close = std::strrchr(line, ')');
    // Without a usable pair of parentheses the statement is the listing, not an error.
    if (open == nullptr || close == nullptr || close < open) {
        list_inventaire();
        return;
    }
    char* args = argument_text(line, "ki.inventaire");
    if (args == nullptr) return;
    std::vector<char*> pieces = comma_list(args);
    if (pieces.size() > MAX_PIECES) pieces.resize(MAX_PIECES);
    for (char* piece : pieces) strip_quotes_trimmed(piece);
    if (pieces.size() < 2) {
        kivo_error("ki.inventaire nécessite au moins action et nom");
        return;
    }
    const char* action = pieces[0];
    std::printf("🎒 INVENTAIRE KIVO v6.0 - %s 🎒\n", action);
    if (std::strcmp(action, "ajouter") == 0) {
        add_item(pieces);
    } else if (std::strcmp(action, "utiliser") == 0) {
        use_item(pieces[1]);
    } else if (std::strcmp(action, "supprimer") == 0) {
        remove_item(pieces[1]);
    } else {
        std::printf("❌ Action non reconnue: %s\n", action);
        std::printf("Actions disponibles: ajouter, utiliser, supprimer\n");
    }
}
