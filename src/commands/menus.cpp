/*
 * Handles two terminal effects: a boxed menu that reads one answer and prints the matching reply,
 * and a line of text that is replaced in place after a delay. Both handlers clean their arguments
 * before showing anything. Both also flush before they wait, because the text on screen at that
 * moment does not end in a newline.
 */
#include "commands/menus.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/args.h"
#include "base/escapes.h"
#include "base/numbers.h"
#include "base/platform.h"
#include "base/version.h"
#include "values/expression.h"

namespace {

// Longest delay whose microseconds still fit a signed 32-bit count.

const char* const MENU_OPTIONS[] = {
    "║  [1] 🎮 Jouer                        ║",
    "║  [2] ⚙️  Options                     ║",
    "║  [3] 📊 Statistiques                 ║",
    "║  [4] 🎨 Personnalisation             ║",
    "║  [5] 💾 Sauvegarder                  ║",
    "║  [6] 📚 Aide                         ║",
    "║  [7] 🚪 Quitter                      ║",
};

// Entry n - 1 answers option [n], so the order must follow MENU_OPTIONS; a new option needs a row
// in both tables.
const char* const MENU_ANSWERS[] = {
    "🎮 Lancement du jeu...",
    "⚙️ Menu des options ouvert",
    "📊 Affichage des statistiques",
    "🎨 Menu de personnalisation",
    "💾 Sauvegarde en cours...",
    "📚 Aide Kivo v" KIVO_VERSION_TEXT " affichée",
    "🚪 Merci d'avoir utilisé Kivo!",
};

// Taken from the answers, so the prompt and the range check follow that table's length.
constexpr long OPTION_COUNT = sizeof MENU_ANSWERS / sizeof MENU_ANSWERS[0];

}  // namespace

void handle_interactive(Statement& statement) {
    char* title = statement.arguments();
    if (title == nullptr) return;
    strip_quotes_raw(title);

    std::printf("📋 MENU INTERACTIF KIVO v%s 📋\n", KIVO_VERSION);
    std::printf("╔══════════════════════════════════════╗\n");
    std::printf("║            %s            ║\n", title);
    std::printf("╠══════════════════════════════════════╣\n");
    for (const char* option : MENU_OPTIONS) std::printf("%s\n", option);
    std::printf("╚══════════════════════════════════════╝\n");
    std::printf("👆 Choisissez une option (1-%ld): ", OPTION_COUNT);
    flush_output();

    // The whole answer line is consumed, so an overlong answer never leaks into the next statement.
    std::string answer;
    // When no line can be read, neither a reply nor the invalid-option message is printed, but the
    // closing line still is.
    if (read_line(answer)) {
        long number = clipped_decimal(answer);
        // The range check guards the index below: answer 7 reads entry 6, the last one, while 0
        // and 8 are refused.
        if (number >= 1 && number <= OPTION_COUNT) {
            std::printf("%s\n", MENU_ANSWERS[number - 1]);
        } else {
            std::printf("❌ Option invalide\n");
        }
    }
    std::printf("✅ Menu interactif terminé!\n");
}

void handle_modifie_console(Statement& statement) {
    auto [message_original, delai_text, message_modifie] = statement.pieces<3>();
    if (message_original == nullptr) return;
    strip_quotes_trimmed(message_original);
    strip_quotes_trimmed(message_modifie);
    int delai = numeric_argument(statement.state, delai_text);
    // A negative or huge delay would wait a wrapped-around time: refused before anything shows.
    if (statement.breaks_rule({static_cast<double>(delai)})) {
        return;
    }

    std::printf("💬 MODIFICATION CONSOLE KIVO v%s 💬\n", KIVO_VERSION);
    std::printf("%s", message_original);
    flush_output();
    // Milliseconds become microseconds: 1500 waits 1500000. The cast comes before the
    // multiplication so that it is done in 64 bits. A delay of 0 replaces the text at once.
    if (delai > 0) pause_microseconds(static_cast<std::uint64_t>(delai) * 1000u);
    // The carriage return goes back to the first column and the escape sequence erases to the end
    // of the line, so a longer first text leaves no tail behind the replacement.
    std::printf("\r%s%s\n", escape("\033[K"), message_modifie);
    std::printf("✅ Modification console terminée!\n");
}
