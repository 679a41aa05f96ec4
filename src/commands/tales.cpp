#include "commands/tales.h"

#include <cstdint>
#include <cstdio>

#include "core/args.h"
#include "core/platform.h"

namespace {

// ---------------------------------------------------------------- tales

struct Narration {
    const char* text;
    std::uint64_t pause;
};

// A tale: its opening, four paced narration lines, three possible endings of two
// lines each, and the line that closes every run.
struct Tale {
    const char* command;
    const char* title;
    const char* label_format;  // takes the user's title, printed as typed
    Narration narration[4];
    const char* endings[3][2];
    const char* closing;
};

const Tale fairy_tale = {
    "ki.simulation.fairy",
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
    "ki.simulation.vampire",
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
    "ki.simulation.sirene",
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
    "ki.simulation.monster",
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
bool open_tale(char* line, const Tale& tale) {
    const char* argument = argument_text(line, tale.command);
    if (argument == nullptr) return false;
    std::printf("%s\n", tale.title);
    std::printf(tale.label_format, argument);
    for (const Narration& narration : tale.narration) {
        std::printf("%s\n", narration.text);
        pause_microseconds(narration.pause);
    }
    return true;
}

void close_tale(const Tale& tale, int ending) {
    std::printf("%s\n%s\n", tale.endings[ending][0], tale.endings[ending][1]);
    std::printf("%s\n", tale.closing);
}

}  // namespace

void handle_simulation_fairy(char* line) {
    if (!open_tale(line, fairy_tale)) return;
    reseed_random();
    const int ending = draw_random() % 3;
    close_tale(fairy_tale, ending);
}

void handle_simulation_vampire(char* line) {
    if (!open_tale(line, vampire_tale)) return;
    reseed_random();
    const int scenario = draw_random() % 3;
    close_tale(vampire_tale, scenario);
}

void handle_simulation_sirene(char* line) {
    if (!open_tale(line, sirene_tale)) return;
    reseed_random();
    const int outcome = draw_random() % 3;
    close_tale(sirene_tale, outcome);
}

void handle_simulation_monster(char* line) {
    if (!open_tale(line, monster_tale)) return;
    reseed_random();
    const int monster_action = draw_random() % 3;
    close_tale(monster_tale, monster_action);
}
