#include "commands/databases.h"

#include <cstdio>
#include <cstring>

#include "base/args.h"

// A heading, the identifier, the data under a label (not shown when nullptr), a closing line.
struct SlotReport {
    const char* title;
    const char* data_label;
    const char* closing;
};

namespace {

constexpr std::size_t DB_ID_LENGTH = DB_ID_SIZE - 1;
constexpr int DB_ID_MIN_DIGITS = 4;
constexpr int DB_ID_MIN_LETTERS = 2;

// C-locale classes written out, so a byte of a UTF-8 sequence is never a letter.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The one-identifier commands: trimmed, quotes removed, then looked up.
// Returns the live slot, or nullptr after the message.
KivoDatabase* named_database(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return nullptr;
    int index = find_database(statement.state, strip_quotes_trimmed(args));
    if (index < 0) {
        kivo_error("Base de données non trouvée");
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
    if (std::strlen(id) != DB_ID_LENGTH) return 0;
    int digits = 0;
    int letters = 0;
    for (const char* p = id; *p != '\0'; ++p) {
        if (is_digit(*p)) ++digits;
        if (is_letter(*p)) ++letters;
    }
    return digits >= DB_ID_MIN_DIGITS && letters >= DB_ID_MIN_LETTERS ? 1 : 0;
}

int find_database(const State& state, const char* id) {
    return state.databases.find(
        [id](const KivoDatabase& slot) { return slot.active != 0 && std::strcmp(slot.id, id) == 0; });
}

void handle_db(Statement& statement) {
    // Only the first comma separates: the data keep theirs.
    auto [args, data] = statement.pieces<2>("deux arguments: id et données");
    if (args == nullptr) return;
    char* db_id = strip_quotes_trimmed(args);
    strip_quotes_trimmed(data);
    // The rule fixes the length, so a valid identifier always fits its field.
    if (validate_db_id(db_id) == 0) {
        kivo_errorf("ID base de données invalide (%zu caractères: min %d chiffres, %d lettres)", DB_ID_LENGTH,
                    DB_ID_MIN_DIGITS, DB_ID_MIN_LETTERS);
        return;
    }
    if (statement.state.databases.full()) {
        kivo_error("Trop de bases de données créées");
        return;
    }
    if (!fits_or_report(data, DB_DATA_SIZE, "Données trop longues pour la base de données")) return;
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
