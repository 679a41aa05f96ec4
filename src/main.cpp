// Kivo: program entry, the prompt loop and the script reader.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/command_table.h"
#include "base/args.h"
#include "base/files.h"
#include "base/platform.h"
#include "base/version.h"
#include "check/checker.h"
#include "interp/dispatcher.h"
#include "interp/script.h"
#include "native/packages.h"
#include "native/private_dir.h"

namespace {

// The feature lines of the banner, between its headline and its motto.
const char* const banner_features[] = {
    "🤖 Chatbots: ki.create.robot (créez vos assistants IA!)",
    "🔄 Boucles: ki.for, ki.while, ki.loop (contrôle de flux complet!)",
    "🎨 Palettes: ki.palette (dessins colorés personnalisés!)",
    "🎮 Jeux: ki.owngame (créateur de jeux interactifs!)",
    "💬 Console: ki.modifie.console (modifications dynamiques!)",
    "📋 Menus: ki.interactive (interfaces utilisateur ASCII!)",
    "🎒 Inventaire: ki.inventaire (système de gestion d'objets!)",
    "📖 Histoires: ki.histoire.recit, ki.histoire.end (conteur magique!)",
    "🐾 Animaux: ki.own.pet, ki.nombre.pet (créatures personnalisées!)",
    "⚡ Titans: ki.own.titan, ki.nombre.titan (épopées légendaires!)",
    "🧮 Maths avancées: médiane, moyenne, cube, carré, racine, degrés",
    "📐 Théorèmes: Pythagore (ki.pytha), Thalès (ki.thales)",
    "🎵 Musique: ki.rythme.convertir, ki.renvoie.gamme, ki.obtenir.gamme",
    "🗄️ Bases de données: ki.db, ki.send.db, ki.supp.db, ki.util.db",
    "⚡ Code C intégré: ki.execute.c (exécutez du C directement!)",
    "🌌 Simulations: Robot, Quantique, Univers, Atomes, Voyage temporel",
    "🧚♀️ Contes: Fées, Vampires, Sirènes, Monstres",
    "📚 Exercices BAC: Gestion, Math, Histoire, Management (STMG/Général)",
    "🎮 Mini-jeux: Quizz, Dés, Puissance4, Pendu, Memory, Snake, TicTac et plus!",
    "📦 Packages C améliorés: Plus simples à créer et charger!",
};

void print_banner() {
    std::printf("🌸 === Interpréteur Kivo v%s - L'IMAGINATION SANS LIMITES === 🌸\n", KIVO_VERSION);
    std::printf("🆕 NOUVELLES FONCTIONNALITÉS v%s:\n", KIVO_VERSION);
    for (const char* text : banner_features) std::printf("%s\n", text);
    std::printf("🚀 Kivo v%s - OÙ L'IMAGINATION DEVIENT RÉALITÉ! 🚀\n", KIVO_VERSION);
    std::printf("Mode interactif - Tapez 'exit' pour quitter\n\n");
}

bool has_kivo_extension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && std::strcmp(dot, ".ki") == 0;
}

// False when the script could not be opened (a directory, a FIFO or a device counts
// as unopenable: none of them is a script, and a FIFO would block).
bool execute_kivo_file(State& state, const char* filename) {
    std::FILE* file = open_regular_file(filename);
    if (file == nullptr) {
        kivo_error("Impossible d'ouvrir le fichier");
        return false;
    }
    run_script(state, file);
    std::fclose(file);
    return true;
}

// The state whose libraries an interrupted prompt session still has to delete.
State* prompt_state = nullptr;

void run_prompt(State& state) {
    print_banner();
    std::string line;
    while (true) {
        std::fputs("kivo> ", stdout);
        flush_output();
        if (!read_line(line)) break;
        if (std::strcmp(line.c_str(), "exit") == 0) {
            std::printf("🌸 Au revoir! Merci d'avoir utilisé Kivo! 💖\n");
            break;
        }
        if (line.empty()) continue;
        interpret_line(state, line.data());
    }
    cleanup_packages(state);
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    reseed_random();
    // About a megabyte of tables: on the heap, not in the binary's zero-initialised data.
    auto state = std::make_unique<State>();
    install_kivo_commands(*state);
    if (argc >= 2 && std::strcmp(argv[1], "--verifier") == 0) return run_checker(*state, argc - 2, argv + 2);
    prepare_input();
    add_exit_cleanup(remove_private_dirs);
    if (argc == 2) {
        if (!has_kivo_extension(argv[1])) {
            kivo_error("Le fichier doit avoir l'extension .ki");
            return 1;
        }
        catch_interrupts();
        if (!execute_kivo_file(*state, argv[1])) return 1;
        return output_written() ? 0 : 1;
    }
    // At a prompt on a terminal, Ctrl-C is the prompt's business.
    if (isatty(STDIN_FILENO) == 0) catch_interrupts();
    prompt_state = state.get();
    add_exit_cleanup([] { cleanup_packages(*prompt_state); });
    run_prompt(*state);
    return output_written() ? 0 : 1;
}
