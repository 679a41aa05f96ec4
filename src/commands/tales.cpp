/*
 * Keeps the tales and imagined creations as Narrative rows, and runs the time trip, which has a
 * handler of its own. The rows share a rhythm: title, the user's text after its label, pauses
 * counted in microseconds, then two outcome lines chosen by a draw of 0, 1 or 2, or the closing
 * lines alone where nothing is drawn. The time trip uses the same kind of bands with the number of
 * years in place of the draw, so a given length leads to the same ending each time.
 */
#include "commands/tales.h"

#include "base/args.h"
#include "values/expression.h"

// ---------------------------------------------------------------- tales

// Four paced lines, then one of three endings of two lines each.
const Narrative fairy_tale = {
    .title = "🧚♀️ CONTE DE FÉE KIVO 🧚♀️",
    .label = "Histoire: ",
    .steps = {
        {"📖 Il était une fois, dans un royaume lointain...", 800000},
        {"🏰 Une princesse vivait dans un château magique...", 600000},
        {"🐉 Un dragon gardait un trésor précieux...", 600000},
        {"⚔️ Un brave chevalier décida de sauver le royaume...", 800000},
    },
    .draw = {3},
    .bands = {
        {0, {"👑 Le chevalier épousa la princesse!", "🎉 Ils vécurent heureux pourtoujours!"}},
        {1, {"🐉 Le dragon devint l'ami du chevalier!", "🤝 La paix régna sur le royaume!"}},
        {2, {"✨ La princesse révéla être une fée!", "🌟 Elle transforma le royaume en paradis!"}},
    },
    .closing = {"📚 Fin de votre conte de fée personnalisé!"},
};

// Pauses add up to 2.6 seconds. The four steps fill the steps array, so a fifth would not compile
// until the struct grows.
const Narrative vampire_tale = {
    .title = "🧛♂️ HISTOIRE DE VAMPIRE KIVO 🧛♂️",
    .label = "Récit: ",
    .steps = {
        {"🌙 La nuit tombe sur la ville gothique...", 800000},
        {"🏰 Dans un château sombre, un vampire s'éveille...", 600000},
        {"🦇 Il se transforme en chauve-souris...", 500000},
        {"🌃 Il survole la ville à la recherche...", 700000},
    },
    .draw = {3},
    .bands = {
        {0, {"💘 Il rencontre l'amour de sa vie!", "🌹 Une histoire d'amour éternelle commence..."}},
        {1, {"⚔️ Il affronte un chasseur de vampires!", "🛡️ Un combat épique s'engage!"}},
        {2, {"🧪 Il cherche une potion pour redevenir humain!", "🔬 Une quête mystique commence..."}},
    },
    .closing = {"🌅 À l'aube, votre histoire de vampire se termine!"},
};

const Narrative sirene_tale = {
    .title = "🧜♀️ RÉCIT DE SIRÈNE KIVO 🧜♀️",
    .label = "Histoire: ",
    .steps = {
        {"🌊 Dans les profondeurs de l'océan...", 800000},
        {"🐚 Une sirène chante sa mélodie enchanteresse...", 600000},
        {"🏖️ Un navigateur entend son chant...", 500000},
        {"⛵ Son navire se dirige vers les récifs...", 700000},
    },
    .draw = {3},
    .bands = {
        {0, {"💙 La sirène tombe amoureuse du navigateur!", "🌟 Elle le sauve et devient humaine!"}},
        {1, {"🔱 Le roi des mers intervient!", "👑 Il accorde un vœu à la sirène!"}},
        {2, {"🌈 La sirène découvre un trésor caché!", "💎 Elle devient la gardienne des océans!"}},
    },
    .closing = {"🐠 Votre récit de sirène se termine dans les vagues!"},
};

// Raising the modulus to 4 without a fourth band would not fail: a draw of 3 would fall in the
// band from 2 and make that ending twice as likely.
const Narrative monster_tale = {
    .title = "👹 SIMULATION MONSTRE KIVO 👹",
    .label = "Créature: ",
    .steps = {
        {"🌙 Une nuit d'orage, dans une forêt sombre...", 800000},
        {"👁️ Des yeux brillent dans l'obscurité...", 600000},
        {"🦶 Des pas lourds résonnent...", 500000},
        {"👹 Le monstre apparaît!", 700000},
    },
    .draw = {3},
    .bands = {
        {0, {"😢 Le monstre est en réalité seul et triste!", "🤗 Il cherche juste un ami!"}},
        {1, {"🏃♂️ Le monstre poursuit les villageois!", "⚔️ Les héros se préparent au combat!"}},
        {2, {"🔮 Le monstre garde un secret mystique!", "📜 Une ancienne malédiction doit être brisée!"}},
    },
    .closing = {"🌅 Votre histoire de monstre se termine à l'aube!"},
};

// ---------------------------------------------------------------- imagined creations

const Narrative robot_creation = {
    .title = "🤖 SIMULATION ROBOT PERSONNALISÉ KIVO 🤖",
    .label = "Paramètres: ",
    .steps = {
        {"🔧 Assemblage des composants...", 800000},
        {"🧠 Installation de l'IA...", 600000},
        {"⚡ Activation des systèmes...", 400000},
    },
    .closing = {
        "✅ Robot créé avec succès!",
        "🗣️ Robot: 'Bonjour! Je suis votre robot personnalisé Kivo!'",
        "🤝 Votre robot est prêt à interagir!",
    },
};

// Three steps leave the fourth slot with no text, which is where narrate stops; the pauses total
// 2.4 seconds.
const Narrative quantum_creation = {
    .title = "⚛️ SIMULATION UNIVERS QUANTIQUE KIVO ⚛️",
    .label = "Paramètres: ",
    .steps = {
        {"🌌 Initialisation de l'univers quantique...", 1000000},
        {"⚛️ Création des particules subatomiques...", 800000},
        {"🔬 Observation des phénomènes quantiques...", 600000},
    },
    .draw = {3},
    .bands = {
        {0, {"🌟 Superposition quantique détectée!", "📊 État: |0⟩ + |1⟩"}},
        {1, {"🔗 Intrication quantique observée!", "📊 Particules liées instantanément"}},
        {2, {"🌊 Dualité onde-particule manifeste!", "📊 Comportement ondulatoire confirmé"}},
    },
    .closing = {"🎯 Simulation quantique terminée!"},
};

// With no draw given, the modulus stays 0 and nothing is drawn, so the run differs only by the
// user's text. The six closing lines fill their array, so no nullptr ends it and a reader has to
// stop at the array's length as well.
const Narrative universe_creation = {
    .title = "🌍 CRÉATION UNIVERS PERSONNALISÉ KIVO 🌍",
    .label = "Spécifications: ",
    .steps = {
        {"💫 Big Bang de votre univers...", 1200000},
        {"⭐ Formation des premières étoiles...", 1000000},
        {"🪐 Création des planètes...", 800000},
        {"🌱 Apparition de la vie...", 600000},
    },
    .closing = {
        "🎉 Votre univers est né!",
        "📊 Statistiques:",
        "   - 1 000 000 étoiles",
        "   - 500 000 planètes",
        "   - 42 civilisations",
        "🌟 Univers stable et en expansion!",
    },
};

namespace {


// The length of the trip picks the arrival: its bands are years, not a draw.
const Narrative time_trip = {
    .title = "⏰ MACHINE TEMPORELLE KIVO ⏰",
    .steps = {
        {"🔧 Calibrage de la machine temporelle...", 800000},
        {"⚡ Activation du flux temporel...", 600000},
        {"🌀 Traversée du continuum espace-temps...", 1000000},
    },
    .bands = {
        {MIN_TRIP_YEARS, {"📱 Les smartphones n'existaient pas encore!", "🎵 La musique était différente..."},
         {"🎯 ARRIVÉE DANS LE PASSÉ (", " ans):"}},
        {6, {"💻 Internet était plus lent!", "🎮 Les jeux vidéo étaient différents!"},
         {"🎯 ARRIVÉE DANS LE PASSÉ (", " ans):"}},
        {11, {"🚗 Les voitures volent!", "🤖 Les robots sont partout!"}, {"🎯 ARRIVÉE DANS LE FUTUR (", " ans):"}},
    },
    .closing = {"✅ Voyage temporel terminé! Retour au présent..."},
};

// Kept apart from time_trip because a Narrative shows its own reading after the steps, and this
// line comes before them. For 7 it prints "Voyage de 7 années".
const Reading trip_length = {"Voyage de ", " années"};

}  // namespace

// Tells the opening by hand instead of through tell_opening, whose second line is a label with a
// text where this one holds a number. For 7 years the band from 6 applies, and its heading shows
// the 7.
void handle_simulation_timetravel(Statement& statement) {
    char* argument = statement.arguments();
    if (argument == nullptr) return;
    trim(argument);
    // "true" counts one year, as every numeric argument does.
    const int years = numeric_argument(statement.state, argument);
    // Checked before this handler prints anything, so a refused length leaves no title behind. The
    // bands begin at MIN_TRIP_YEARS, and a smaller number would have no arrival to show.
    if (statement.breaks_rule({static_cast<double>(years)})) {
        return;
    }
    print_line(time_trip.title);
    print_reading(trip_length, years);
    narrate(time_trip.steps);
    // The years stand in for a drawn value: 5 is still in the first band, 10 in the second, and 11
    // opens the future.
    tell_outcome(time_trip, years);
}
