#include "commands/databases.h"

#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "rules/arguments.h"

// A heading, the identifier, the data under a label (not shown when nullptr), a closing line.
struct SlotReport {
    const char* title;
    const char* data_label;
    const char* closing;
};

namespace {

static_assert(DATABASE_ID_LENGTH == DB_ID_SIZE - 1, "a valid identifier fills its field");

// The one-identifier commands: trimmed, quotes removed, then looked up.
// Returns the live slot, or nullptr after the message.
KivoDatabase* named_database(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return nullptr;
    int index = find_database(statement.state, strip_quotes_trimmed(args));
    if (index < 0) {
        kivo_error(DATABASE_NOT_FOUND);
        return nullptr;
    }
    return &statement.state.databases[static_cast<std::size_t>(index)];
}

const SlotReport created_report{"🗄️ BASE DE DONNÉES KIVO CRÉÉE 🗄️", "Données stockées", "✅ Base de données active!"};
const SlotReport deleted_report{"🗑️ BASE DE DONNÉES SUPPRIMÉE 🗑️", nullptr, "✅ Base de données nettoyée!"};

void report_slot(const SlotReport& report, const KivoDatabase& slot) {
    std::printf("%s\n", report.title);
    std::printf("ID: %s\n", slot.id);
    if (report.data_label != nullptr) std::printf("%s: %s\n", report.data_label, slot.data);
    std::printf("%s\n", report.closing);
}

}  // namespace

int validate_db_id(const char* id) {
    return valid_database_id(id) ? 1 : 0;
}

int find_database(const State& state, const char* id) {
    return state.databases.find(
        [id](const KivoDatabase& slot) { return slot.active != 0 && std::strcmp(slot.id, id) == 0; });
}

void handle_db(Statement& statement) {
    // Only the first comma separates: the data keep theirs.
    auto [args, data] = statement.pieces<2>();
    if (args == nullptr) return;
    char* db_id = strip_quotes_trimmed(args);
    strip_quotes_trimmed(data);
    // The rule fixes the length, so a valid identifier always fits its field.
    if (validate_db_id(db_id) == 0) {
        kivo_error(invalid_database_id().c_str());
        return;
    }
    if (statement.state.databases.full()) {
        kivo_error("Trop de bases de données créées");
        return;
    }
    if (!statement.fits(1, data)) return;
    KivoDatabase* slot = statement.state.databases.append();
    if (slot == nullptr) return;  // a full table was refused above
    copy_field(slot->id, sizeof slot->id, db_id);
    copy_field(slot->data, sizeof slot->data, data);
    slot->active = 1;

    report_slot(created_report, *slot);
}

const SlotReport send_report{"📤 RÉCUPÉRATION BASE DE DONNÉES KIVO 📤", "Données", "Statut: Active"};
const SlotReport util_report{"💾 UTILISATION BASE DE DONNÉES KIVO 💾", "Données disponibles",
                             "🎮 Base de données prête pour vos jeux et simulations!"};

void handle_show_db(Statement& statement) {
    const KivoDatabase* found = named_database(statement);
    if (found != nullptr) report_slot(statement.data<SlotReport>(), *found);
}

// The slot keeps its place and identifier; only its data go.
void handle_supp_db(Statement& statement) {
    KivoDatabase* found = named_database(statement);
    if (found == nullptr) return;
    found->active = 0;
    found->data[0] = '\0';
    report_slot(deleted_report, *found);
}
