/*
 * Keeps the player's items in the state's fixed table and lists, adds, uses or removes them. A
 * statement without usable parentheses prints the listing; otherwise handle_inventaire splits and
 * cleans the arguments, then calls the function whose name in inventory_actions equals the first
 * piece. Items are found by exact name among active slots. Using up or removing an item only
 * clears its actif flag, so the slot stays in the table and each reader has to test the flag.
 */
#include "commands/inventory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/args.h"
#include "base/version.h"
#include "commands/narration.h"
#include "interp/state.h"

// ki.inventaire(ajouter, nom, type, description): what the action reads and its limits.
constexpr Parameter add_parameters[] = {
    {"action", ArgumentKind::word},
    {"nom", ArgumentKind::text, nullptr, INVENTAIRE_NOM_SIZE, "Nom trop long pour l'inventaire (49 octets au maximum)"},
    {"type", ArgumentKind::text, nullptr, INVENTAIRE_TYPE_SIZE, "Type trop long pour l'inventaire (29 octets au maximum)"},
    {"description", ArgumentKind::text, nullptr, INVENTAIRE_DESCRIPTION_SIZE,
     "Description trop longue pour l'inventaire (99 octets au maximum)"},
};
// at_least counts the action word too: four pieces are "ajouter" and its three texts.
const Signature inventory_add_signature{.parameters = add_parameters,
                                        .at_least = 4,
                                        .short_message = "ajouter nécessite: nom, type, description"};

namespace {

using Inventory = FixedTable<InventaireItem, MAX_INVENTAIRE_ITEMS>;
using Pieces = std::vector<char*>;

const char* const SEPARATOR = "════════════════════════════════════";

void list_inventaire(const Inventory& inventory) {
    std::printf("🎒 INVENTAIRE KIVO v%s 🎒\n", KIVO_VERSION);
    std::printf("%s\n", SEPARATOR);
    if (inventory.empty()) std::printf("Inventaire vide\n");
    for (std::size_t i = 0; i < inventory.size(); ++i) {
        const InventaireItem& item = inventory[i];
        if (item.actif == 0) continue;
        // The number shown is the slot's position plus one, not a running count: if the second of
        // three items was removed, the list shows [1] and [3].
        std::printf("[%zu] %s (%s) x%d\n", i + 1, item.nom, item.type, item.quantite);
        std::printf("    Description: %s\n", item.description);
    }
    std::printf("%s\n", SEPARATOR);
}

// First active slot with exactly this name, or nullptr after saying it is not there.
InventaireItem* find_item(Inventory& inventory, const char* nom) {
    // Inactive slots are passed over, so a removed name can be added again and found in its new
    // slot. When two active items share a name, the earlier one is taken.
    int index = inventory.find(
        [nom](const InventaireItem& item) { return item.actif != 0 && std::strcmp(item.nom, nom) == 0; });
    if (index < 0) {
        std::printf("❌ %s non trouvé dans l'inventaire\n", nom);
        return nullptr;
    }
    return &inventory[static_cast<std::size_t>(index)];
}

// A text too long for its field is refused rather than cut, so two long names never merge.
bool fields_fit(const Pieces& pieces) {
    // Starts at 1 to pass over the action word. The same index reads both lists, so there must be
    // no more pieces than the four entries of add_parameters.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!Statement::fits_parameter(inventory_add_signature.parameters[i], pieces[i])) return false;
    }
    return true;
}

void add_item(Inventory& inventory, const Pieces& pieces) {
    // This test must precede the reads of pieces[1] to pieces[3], because the handler's own
    // minimum comes from the command's signature, not from this one.
    if (pieces.size() < inventory_add_signature.at_least) {
        kivo_error(inventory_add_signature.short_message);
        return;
    }
    if (inventory.full()) {
        std::printf("❌ Inventaire plein!\n");
        return;
    }
    const char* nom = pieces[1];
    const char* type = pieces[2];
    const char* description = pieces[3];
    if (!fields_fit(pieces)) return;
    // Appending comes after every check, so a refused item leaves no half-filled slot behind.
    InventaireItem* item = inventory.append();
    if (item == nullptr) return;  // a full inventory was refused above
    copy_field(item->nom, sizeof item->nom, nom);
    copy_field(item->type, sizeof item->type, type);
    copy_field(item->description, sizeof item->description, description);
    // Each addition takes its own slot with a quantity of 1; adding the same name twice gives two
    // entries, not one of quantity 2.
    item->quantite = 1;
    item->actif = 1;
    std::printf("✅ %s ajouté à l'inventaire!\n", nom);
    std::printf("Type: %s\n", type);
    std::printf("Description: %s\n", description);
}

// Reads pieces[1] without testing the count, so it relies on the handler having refused shorter
// lists; remove_item does the same.
void use_item(Inventory& inventory, const Pieces& pieces) {
    const char* nom = pieces[1];
    InventaireItem* found = find_item(inventory, nom);
    if (found == nullptr) return;
    InventaireItem& item = *found;
    std::printf("⚡ Utilisation de: %s\n", nom);
    std::printf("📝 %s\n", item.description);
    // An item added with quantity 1 drops to 0 at its first use and is deactivated at once.
    --item.quantite;
    if (item.quantite <= 0) {
        item.actif = 0;
        std::printf("💨 %s consommé et retiré de l'inventaire\n", nom);
    }
}

void remove_item(Inventory& inventory, const Pieces& pieces) {
    const char* nom = pieces[1];
    InventaireItem* found = find_item(inventory, nom);
    if (found == nullptr) return;
    found->actif = 0;
    std::printf("🗑️ %s supprimé de l'inventaire\n", nom);
}

struct InventoryAction {
    const char* name;
    void (*run)(Inventory& inventory, const Pieces& pieces);
};

// The dispatch, the lookup and the list of available actions all walk this table, so a new action
// needs just a row here and a function of the same form.
constexpr InventoryAction inventory_actions[] = {
    {"ajouter", add_item},
    {"utiliser", use_item},
    {"supprimer", remove_item},
};

}  // namespace

// The first function tells whether a word is a known action, the second builds the message for one
// that is not: "vendre" gives "Action non reconnue: vendre".
const Lookup inventory_action_lookup{
    [](std::string_view word) {
        for (const InventoryAction& entry : inventory_actions) {
            if (word == entry.name) return true;
        }
        return false;
    },
    [](std::string_view word) { return "Action non reconnue: " + std::string(word); }, "❌ "};

void handle_inventaire(Statement& statement) {
    char* line = statement.line;
    // The first '(' and the last ')' are taken, so parentheses inside a description do not matter.
    // These pointers only choose between listing and action; the text itself comes from
    // arguments().
    char* open = std::strchr(line, '(');
    char* close = std::strrchr(line, ')');
    // Without a usable pair of parentheses the statement is the listing, not an error.
    if (open == nullptr || close == nullptr || close < open) {
        list_inventaire(statement.state.inventory);
        return;
    }
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::vector<char*> pieces = comma_list(args);
    // Surplus pieces are dropped without a message, before cleaning and dispatch.
    if (pieces.size() > statement.command.signature->at_most) pieces.resize(statement.command.signature->at_most);
    // Cleaned in place before any comparison, so a quoted action or item name matches its plain
    // form.
    for (char* piece : pieces) strip_quotes_trimmed(piece);
    if (pieces.size() < statement.command.signature->at_least) {
        statement.arity_error(statement.command.signature->arity);
        return;
    }
    const char* action = pieces[0];
    std::printf("🎒 INVENTAIRE KIVO v%s - %s 🎒\n", KIVO_VERSION, action);
    for (const InventoryAction& entry : inventory_actions) {
        if (std::strcmp(action, entry.name) == 0) {
            entry.run(statement.state.inventory, pieces);
            return;
        }
    }
    // Reached only when no row matched, since a matching action returns from the loop.
    print_missing(inventory_action_lookup, action);
    std::printf("Actions disponibles:");
    // Starts as a blank and becomes a comma after the first name, giving "Actions disponibles:
    // ajouter, utiliser, supprimer" with no trailing comma.
    const char* separator = " ";
    for (const InventoryAction& entry : inventory_actions) {
        std::printf("%s%s", separator, entry.name);
        separator = ", ";
    }
    std::printf("\n");
}
