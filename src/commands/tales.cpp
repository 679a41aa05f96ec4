#include "commands/tales.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/args.h"
#include "base/platform.h"
#include "commands/narration.h"
#include "values/expression.h"

namespace {

// ---------------------------------------------------------------- tales

// A tale: its opening, four paced narration lines, three possible endings of two
// lines each, and the line that closes every run.
struct Tale {
    const char* title;
    const char* label_format;  // takes the user's title, printed as typed
    Narration narration[4];
    const char* endings[3][2];
    const char* closing;
};

const Tale fairy_tale = {
    "🧚♀️ CONTE DE FÉE KIVO 🧚♀️",
    "Histoire: %s\n",
    {
        {"📖 Il était une fois, dans un royaume lointain...", 800000},
        {"🏰 Une princesse vivait dans un château magique...", 600000},
        {"🐉 Un dragon gardait un trésor précieux...", 600000},
        {"⚔️ Un brave chevalier décida de sauver le royaume...", 800000},
    },
    {
        {"👑 Le chevalier épousa la princesse!",
         "🎉 Ils vécurent heureux pourtoujours!"},
        {"🐉 Le dragon devint l'ami du chevalier!",
         "🤝 La paix régna sur le royaume!"},
        {"✨ La princesse révéla être une fée!",
         "🌟 Elle transforma le royaume en paradis!"},
    },
    "📚 Fin de votre conte de fée personnalisé!",
};

const Tale vampire_tale = {
    "🧛♂️ HISTOIRE DE VAMPIRE KIVO 🧛♂️",
    "Récit: %s\n",
    {
        {"🌙 La nuit tombe sur la ville gothique...", 800000},
        {"🏰 Dans un château sombre, un vampire s'éveille...", 600000},
        {"🦇 Il se transforme en chauve-souris...", 500000},
        {"🌃 Il survole la ville à la recherche...", 700000},
    },
    {
        {"💘 Il rencontre l'amour de sa vie!",
         "🌹 Une histoire d'amour éternelle commence..."},
        {"⚔️ Il affronte un chasseur de vampires!",
         "🛡️ Un combat épique s'engage!"},
        {"🧪 Il cherche une potion pour redevenir humain!",
         "🔬 Une quête mystique commence..."},
    },
    "🌅 À l'aube, votre histoire de vampire se termine!",
};

const Tale sirene_tale = {
    "🧜♀️ RÉCIT DE SIRÈNE KIVO 🧜♀️",
    "Histoire: %s\n",
    {
        {"🌊 Dans les profondeurs de l'océan...", 800000},
        {"🐚 Une sirène chante sa mélodie enchanteresse...", 600000},
        {"🏖️ Un navigateur entend son chant...", 500000},
        {"⛵ Son navire se dirige vers les récifs...", 700000},
    },
    {
        {"💙 La sirène tombe amoureuse du navigateur!",
         "🌟 Elle le sauve et devient humaine!"},
        {"🔱 Le roi des mers intervient!",
         "👑 Il accorde un vœu à la sirène!"},
        {"🌈 La sirène découvre un trésor caché!",
         "💎 Elle devient la gardienne des océans!"},
    },
    "🐠 Votre récit de sirène se termine dans les vagues!",
};

const Tale monster_tale = {
    "👹 SIMULATION MONSTRE KIVO 👹",
    "Créature: %s\n",
    {
        {"🌙 Une nuit d'orage, dans une forêt sombre...", 800000},
        {"👁️ Des yeux brillent dans l'obscurité...", 600000},
        {"🦶 Des pas lourds résonnent...", 500000},
        {"👹 Le monstre apparaît!", 700000},
    },
    {
        {"😢 Le monstre est en réalité seul et triste!",
         "🤗 Il cherche juste un ami!"},
        {"🏃♂️ Le monstre poursuit les villageois!",
         "⚔️ Les héros se préparent au combat!"},
        {"🔮 Le monstre garde un secret mystique!",
         "📜 Une ancienne malédiction doit être brisée!"},
    },
    "🌅 Votre histoire de monstre se termine à l'aube!",
};

// Title, label and narration; false when the line has no parentheses.
bool open_tale(Statement& statement, const Tale& tale) {
    const char* argument = statement.arguments();
    if (argument == nullptr) return false;
    print_line(tale.title);
    std::printf(tale.label_format, argument);
    narrate(tale.narration);
    return true;
}

void close_tale(const Tale& tale, int ending) {
    print_line(tale.endings[ending][0]);
    print_line(tale.endings[ending][1]);
    print_line(tale.closing);
}

// ---------------------------------------------------------------- imagined creations

const Narration robot_narration[] = {
    {"🔧 Assemblage des composants...", 800000},
    {"🧠 Installation de l'IA...", 600000},
    {"⚡ Activation des systèmes...", 400000},
};

const Narration quantum_narration[] = {
    {"🌌 Initialisation de l'univers quantique...", 1000000},
    {"⚛️ Création des particules subatomiques...", 800000},
    {"🔬 Observation des phénomènes quantiques...", 600000},
};

const char* const quantum_outcomes[3][2] = {
    {"🌟 Superposition quantique détectée!", "📊 État: |0⟩ + |1⟩"},
    {"🔗 Intrication quantique observée!", "📊 Particules liées instantanément"},
    {"🌊 Dualité onde-particule manifeste!", "📊 Comportement ondulatoire confirmé"},
};

const Narration universe_narration[] = {
    {"💫 Big Bang de votre univers...", 1200000},
    {"⭐ Formation des premières étoiles...", 1000000},
    {"🪐 Création des planètes...", 800000},
    {"🌱 Apparition de la vie...", 600000},
};

const char* const universe_report[] = {
    "🎉 Votre univers est né!",
    "📊 Statistiques:",
    "   - 1 000 000 étoiles",
    "   - 500 000 planètes",
    "   - 42 civilisations",
    "🌟 Univers stable et en expansion!",
};

constexpr int MIN_TRIP_YEARS = 1;
constexpr int MAX_TRIP_YEARS = 15;

const Narration trip_narration[] = {
    {"🔧 Calibrage de la machine temporelle...", 800000},
    {"⚡ Activation du flux temporel...", 600000},
    {"🌀 Traversée du continuum espace-temps...", 1000000},
};

// Arrivals by trip length: the first whose last year is not below the trip applies.
struct Arrival {
    int last_year;
    const char* heading_format;  // takes the years
    const char* lines[2];
};

const Arrival arrivals[] = {
    {5, "🎯 ARRIVÉE DANS LE PASSÉ (%d ans):\n", {"📱 Les smartphones n'existaient pas encore!", "🎵 La musique était différente..."}},
    {10, "🎯 ARRIVÉE DANS LE PASSÉ (%d ans):\n", {"💻 Internet était plus lent!", "🎮 Les jeux vidéo étaient différents!"}},
    {MAX_TRIP_YEARS, "🎯 ARRIVÉE DANS LE FUTUR (%d ans):\n", {"🚗 Les voitures volent!", "🤖 Les robots sont partout!"}},
};

}  // namespace

void handle_simulation_fairy(Statement& statement) {
    if (!open_tale(statement, fairy_tale)) return;
    reseed_random();
    const int ending = draw_random() % 3;
    close_tale(fairy_tale, ending);
}

void handle_simulation_vampire(Statement& statement) {
    if (!open_tale(statement, vampire_tale)) return;
    reseed_random();
    const int scenario = draw_random() % 3;
    close_tale(vampire_tale, scenario);
}

void handle_simulation_sirene(Statement& statement) {
    if (!open_tale(statement, sirene_tale)) return;
    reseed_random();
    const int outcome = draw_random() % 3;
    close_tale(sirene_tale, outcome);
}

void handle_simulation_monster(Statement& statement) {
    if (!open_tale(statement, monster_tale)) return;
    reseed_random();
    const int monster_action = draw_random() % 3;
    close_tale(monster_tale, monster_action);
}

void handle_simulation_monrobot(Statement& statement) {
    const char* argument = statement.arguments();
    if (argument == nullptr) return;
    print_line("🤖 SIMULATION ROBOT PERSONNALISÉ KIVO 🤖");
    std::printf("Paramètres: %s\n", argument);
    narrate(robot_narration);
    print_line("✅ Robot créé avec succès!");
    print_line("🗣️ Robot: 'Bonjour! Je suis votre robot personnalisé Kivo!'");
    print_line("🤝 Votre robot est prêt à interagir!");
}

void handle_simulation_quantique(Statement& statement) {
    const char* argument = statement.arguments();
    if (argument == nullptr) return;
    print_line("⚛️ SIMULATION UNIVERS QUANTIQUE KIVO ⚛️");
    std::printf("Paramètres: %s\n", argument);
    narrate(quantum_narration);
    reseed_random();
    const int scenario = draw_random() % 3;
    print_line(quantum_outcomes[scenario][0]);
    print_line(quantum_outcomes[scenario][1]);
    print_line("🎯 Simulation quantique terminée!");
}

void handle_simulation_monunivers(Statement& statement) {
    const char* argument = statement.arguments();
    if (argument == nullptr) return;
    print_line("🌍 CRÉATION UNIVERS PERSONNALISÉ KIVO 🌍");
    std::printf("Spécifications: %s\n", argument);
    narrate(universe_narration);
    for (const char* text : universe_report) print_line(text);
}

void handle_simulation_timetravel(Statement& statement) {
    char* argument = statement.arguments();
    if (argument == nullptr) return;
    trim(argument);
    // "true" counts one year, as every numeric argument does.
    const int years = numeric_argument(statement.state, argument);
    if (years < MIN_TRIP_YEARS || years > MAX_TRIP_YEARS) {
        kivo_error("Voyage temporel limité entre 1 et 15 ans");
        return;
    }
    print_line("⏰ MACHINE TEMPORELLE KIVO ⏰");
    std::printf("Voyage de %d années\n", years);
    narrate(trip_narration);
    for (const Arrival& arrival : arrivals) {
        if (years > arrival.last_year) continue;
        std::printf(arrival.heading_format, years);
        print_line(arrival.lines[0]);
        print_line(arrival.lines[1]);
        break;
    }
    print_line("✅ Voyage temporel terminé! Retour au présent...");
}
