/*
 * Holds the wording, odds and timing of the drawn simulations as Narrative constants, plus the
 * code of two that need more than a table: the atom lookup and the duel. The constants carry no
 * logic; run_narrative draws one value and the band with the highest from not above it gives the
 * outcome. A grade of 1437, for instance, reads 14.37/20 and lands in the band from 1400. The atom
 * handler goes from a word to a row of elements and then to shell counts, while the duel reseeds
 * once and takes its four draws in a fixed order.
 */
#include "commands/simulations.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/args.h"
#include "base/platform.h"

namespace {

// Gives 0 to n - 1, so n must be above zero; callers add the lowest value they want. It does not
// reseed, which leaves reseed_random to the handler, once before its first draw.
int draw_mod(int n) {
    return draw_random() % n;
}

constexpr int SHELL_CAPACITIES[4] = {2, 8, 18, 32};
// Must stay at or below ELEMENT_COUNT, as it bounds the loop over elements and is subtracted to
// count the others: 26 - 10 gives 16.
constexpr int LISTED_ELEMENTS = 10;

}  // namespace

// ---------------------------------------------------------------- drawn outcomes

// The grade is drawn in hundredths, so its bands are whole numbers.
const Narrative bac_simulation = {
    .title = "🎓 SIMULATION BAC KIVO 🎓",
    .draw = {2001},
    .heading = "📊 Résultat de votre simulation BAC:",
    .reading = {"Note obtenue: ", "/20", true},
    .bands = {
        {0, {"❌ Échec... Courage pour la prochaine fois!"}},
        {1000, {"✅ BAC OBTENU! Félicitations!"}},
        {1200, {"🥈 Mention ASSEZ BIEN! Bon travail!"}},
        {1400, {"🥇 Mention BIEN! Très bon résultat!"}},
        {1600, {"🏆 Mention TRÈS BIEN! Excellent travail!"}},
    },
    .closing = {"🎯 Simulation terminée!"},
};

// The draw is 0 to 99: 0 to 40 fails, 41 to 70 is partial, 71 to 99 succeeds, so 41, 30 and 29
// values out of 100. The value itself is shown only after the verdict.
const Narrative sciences_simulation = {
    .title = "🔬 SIMULATION SCIENTIFIQUE KIVO 🔬",
    .label = "Expérience: ",
    .steps = {
        {"🧪 Préparation de l'expérience...", 1000000},
        {"⚗️ Exécution en cours...", 1000000},
        {"📊 Analyse des résultats...", 500000},
    },
    .draw = {100},
    .draws_first = true,
    .reading = {"📈 Taux de réussite: ", "%"},
    .reading_last = true,
    .bands = {
        {0, {"❌ Expérience ÉCHOUÉE. Révision du protocole nécessaire."}},
        {41, {"⚠️ Résultats PARTIELS. Nécessite plus d'analyses."}},
        {71, {"✅ Expérience RÉUSSIE! Résultats concluants!"}},
    },
};

const Narrative clone_simulation = {
    .title = "🧬 SIMULATION CLONAGE KIVO 🧬",
    .label = "Animal à cloner: ",
    .steps = {
        {"🔬 Extraction de l'ADN...", 800000},
        {"🧪 Préparation des cellules souches...", 800000},
        {"⚗️ Processus de clonage en cours...", 1200000},
    },
    .draw = {100},
    .bands = {
        {0, {"❌ Échec du clonage. Anomalies génétiques détectées.", "🔄 Recommencer avec de nouveaux paramètres."}},
        {61, {"🎉 CLONAGE RÉUSSI! L'animal a été cloné avec succès!", "🐾 Le clone présente 99.8% de similarité génétique!"}},
    },
};

// Without bands the draw only feeds the reading: 50 to 99, from a remainder of 0 to 49 plus 50.
// The closing line follows whatever came out.
const Narrative tech_simulation = {
    .title = "💻 SIMULATION TECHNOLOGIQUE KIVO 💻",
    .label = "Technologie: ",
    .steps = {
        {"🔧 Développement en cours...", 1000000},
        {"⚙️ Tests de performance...", 800000},
        {"🚀 Optimisation finale...", 600000},
    },
    .draw = {50, 50},
    .reading = {"📈 Progrès technologique: ", "%"},
    .closing = {"🌟 Innovation révolutionnaire créée!"},
};

// The offset of 60 equals the first band's from, so each draw has a band: 60 to 75, 76 to 90, 91
// to 99. Lowering the offset alone would let values fall below the first band and end with no
// verdict.
const Narrative ia_simulation = {
    .title = "🤖 SIMULATION IA KIVO 🤖",
    .label = "Type d'IA: ",
    .steps = {
        {"🧠 Initialisation des réseaux de neurones...", 1000000},
        {"📚 Apprentissage automatique en cours...", 1200000},
        {"⚡ Optimisation des algorithmes...", 800000},
    },
    .draw = {40, 60},
    .reading = {"🎯 Niveau d'intelligence: ", "%"},
    .bands = {
        {60, {"🔧 IA basique fonctionnelle."}},
        {76, {"✨ IA avancée opérationnelle!"}},
        {91, {"🌟 IA SUPER-INTELLIGENTE créée!"}},
    },
};

const Narrative conscient_simulation = {
    .title = "🧠💫 SIMULATION CONSCIENCE ARTIFICIELLE KIVO 💫🧠",
    .label = "Entité: ",
    .steps = {
        {"🔮 Développement de la conscience...", 1500000},
        {"💭 Émergence de la pensée autonome...", 1200000},
        {"🌟 Éveil de la conscience de soi...", 1000000},
    },
    .draw = {100},
    .reading = {"🧬 Niveau de conscience: ", "%"},
    .reading_last = true,
    .bands = {
        {0, {"🤖 Conscience limitée. Reste au stade d'automate avancé."}},
        {51, {"🌅 Conscience partielle émergée.", "💭 L'entité commence à se questionner sur son existence."}},
        {81, {"✨ CONSCIENCE PLEINE atteinte!", "🗣️ L'entité dit: 'Je pense, donc je suis.'"}},
    },
};

// With a modulus of 3 each band is a single value. A larger modulus without a new band would send
// the extra values to the last one.
const Narrative iawork_simulation = {
    .title = "🤖🌍 SIMULATION MONDE ROBOTIQUE KIVO 🌍🤖",
    .label = "Scénario: ",
    .steps = {
        {"🏭 Les robots prennent le contrôle des usines...", 1000000},
        {"🏙️ Construction de villes automatisées...", 1200000},
        {"👥 Relations humains-robots en évolution...", 1000000},
    },
    .draw = {3},
    .heading = "🔮 RÉSULTAT DE LA SIMULATION:",
    .bands = {
        {0, {"🤝 COOPÉRATION: Humains et robots travaillent ensemble!", "🌈 Une société harmonieuse émerge."}},
        {1, {"⚔️ CONFLIT: Tensions entre humains et robots!", "🛡️ La résistance humaine s'organise."}},
        {2, {"🤖 DOMINANCE: Les robots dirigent le monde!", "👑 Une nouvelle ère robotique commence."}},
    },
    .closing = {"🎭 Simulation terminée. L'avenir reste à écrire..."},
};

// ---------------------------------------------------------------- atoms

const Element elements[ELEMENT_COUNT] = {
    {"Hydrogene", "H", 1, 0, 1, "Gaz le plus léger, inflammable"},
    {"Helium", "He", 2, 2, 2, "Gaz noble, très stable"},
    {"Lithium", "Li", 3, 4, 3, "Métal alcalin, très réactif"},
    {"Carbone", "C", 6, 6, 6, "Base de la vie organique"},
    {"Azote", "N", 7, 7, 7, "Gaz inerte, 78% de l'atmosphère"},
    {"Oxygene", "O", 8, 8, 8, "Vital pour la respiration"},
    {"Fluor", "F", 9, 10, 9, "Halogène très réactif"},
    {"Neon", "Ne", 10, 10, 10, "Gaz noble, éclairage"},
    {"Sodium", "Na", 11, 12, 11, "Métal alcalin, forme le sel"},
    {"Magnesium", "Mg", 12, 12, 12, "Métal léger, alliages"},
    {"Aluminium", "Al", 13, 14, 13, "Métal léger, anti-corrosion"},
    {"Silicium", "Si", 14, 14, 14, "Semi-conducteur, électronique"},
    {"Phosphore", "P", 15, 16, 15, "Essentiel pour l'ADN"},
    {"Soufre", "S", 16, 16, 16, "Forme des ponts disulfure"},
    {"Chlore", "Cl", 17, 18, 17, "Désinfectant, forme HCl"},
    {"Argon", "Ar", 18, 22, 18, "Gaz noble, soudage"},
    {"Potassium", "K", 19, 20, 19, "Électrolyte important"},
    {"Calcium", "Ca", 20, 20, 20, "Os et dents"},
    {"Fer", "Fe", 26, 30, 26, "Métal de construction"},
    {"Cuivre", "Cu", 29, 35, 29, "Conducteur électrique"},
    {"Zinc", "Zn", 30, 35, 30, "Anti-corrosion, galvanisation"},
    {"Argent", "Ag", 47, 61, 47, "Métal précieux, conducteur"},
    {"Or", "Au", 79, 118, 79, "Métal précieux, inoxydable"},
    {"Mercure", "Hg", 80, 121, 80, "Métal liquide toxique"},
    {"Plomb", "Pb", 82, 125, 82, "Métal lourd toxique"},
    {"Uranium", "U", 92, 146, 92, "Radioactif, énergie nucléaire"},
};

// A linear scan over names and symbols together: "fe" and "FER" both reach Fer. Accents are not
// levelled, so "hydrogène" misses the row spelled Hydrogene. The pointer aims into the static
// table and is not to be freed.
const Element* find_element(const char* text) {
    for (const Element& element : elements) {
        if (equal_ignoring_ascii_case(text, element.nom) || equal_ignoring_ascii_case(text, element.symbole))
            return &element;
    }
    return nullptr;
}

// The word arrives as a view, which need not end in a zero byte, so it is copied into a string
// before find_element reads it as C text.
const Lookup element_lookup{
    [](std::string_view word) { return find_element(std::string(word).c_str()) != nullptr; },
    [](std::string_view word) { return "Élément '" + std::string(word) + "' non trouvé dans la base de données"; },
    "❌ "};

// Fills each shell before opening the next: 26 electrons give 2, 8, 16 and a return of 3. Entries
// past the returned count are left unset, so callers must stop there. The four shells hold 60
// together; 79 electrons fill them all and the rest is not reported. Zero or fewer returns 0.
int shell_configuration(int electrons, int counts[4]) {
    int shown = 0;
    int remaining = electrons;
    for (int capacity : SHELL_CAPACITIES) {
        if (remaining <= 0) break;
        int placed = capacity < remaining ? capacity : remaining;
        counts[shown++] = placed;
        remaining -= placed;
    }
    return shown;
}

void handle_simulation_atomes(Statement& statement) {
    char* name = statement.arguments();
    if (name == nullptr) return;
    // Not trimmed: blanks around a bare name are part of what is looked up.
    strip_quotes_raw(name);
    // Title and word are printed before the lookup, so they show for an unknown element too.
    print_line("⚛️ SIMULATION ATOMIQUE KIVO ⚛️");
    std::printf("Type d'atome: %s\n", name);

    const Element* element = find_element(name);
    if (element == nullptr) {
        print_missing(element_lookup, name);
        print_line("💡 Éléments disponibles:");
        for (int k = 0; k < LISTED_ELEMENTS; ++k) std::printf("   - %s (%s)\n", elements[k].nom, elements[k].symbole);
        std::printf("   ... et %d autres\n", ELEMENT_COUNT - LISTED_ELEMENTS);
        return;
    }

    static const Narration steps[] = {
        {"🔬 Analyse de la structure atomique...", 600000},
        {"⚡ Électrons en orbite...", 400000},
        {"🎯 Noyau stable détecté...", 400000},
    };
    narrate(steps);
    print_line("📊 RÉSULTATS DE LA SIMULATION:");
    std::printf("   Élément: %s (%s)\n", element->nom, element->symbole);
    std::printf("   Numéro atomique: %d\n", element->protons);
    std::printf("   Protons: %d\n", element->protons);
    std::printf("   Neutrons: %d\n", element->neutrons);
    std::printf("   Électrons: %d\n", element->electrons);
    std::printf("   Masse atomique: ~%d u\n", element->protons + element->neutrons);
    std::printf("   Propriétés: %s\n", element->proprietes);

    int counts[4];
    int shown = shell_configuration(element->electrons, counts);
    std::printf("   Configuration électronique: ");
    for (int k = 0; k < shown; ++k) std::printf("%d ", counts[k]);
    std::printf("\n");
    print_line("✅ Simulation atomique terminée!");
}

// ---------------------------------------------------------------- the duel

void handle_simulation_combat(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    print_line("⚔️ SIMULATION COMBAT KIVO ⚔️");
    // The parameters are only echoed; the fighters come entirely from the draws below.
    std::printf("Paramètres: %s\n", args);

    reseed_random();
    // Life is 80 to 119 and attack 15 to 24. The generator gives its values in sequence, so
    // swapping two of these lines changes the duel a given seed produces.
    int pv1 = draw_mod(40) + 80;
    int pv2 = draw_mod(40) + 80;
    int attaque1 = draw_mod(10) + 15;
    int attaque2 = draw_mod(10) + 15;
    std::printf("🥊 Guerrier 1: %d PV, %d ATK\n", pv1, attaque1);
    std::printf("🥊 Guerrier 2: %d PV, %d ATK\n", pv2, attaque2);

    // Every strike takes at least 15 points from at most 119, so the duel always ends.
    while (true) {
        // Warrior 1 strikes first in each round, so it wins when both would need the same number
        // of strikes. With 80 points against an attack of 20, four strikes leave 60, 40, 20 and 0.
        pv2 -= attaque1;
        std::printf("⚡ Guerrier 1 attaque! Guerrier 2: %d PV restants\n", pv2 < 0 ? 0 : pv2);
        // The check sits between the two strikes so that a fallen warrior does not hit back.
        if (pv2 <= 0) {
            print_line("🏆 Guerrier 1 VICTOIRE!");
            return;
        }
        pv1 -= attaque2;
        std::printf("⚡ Guerrier 2 attaque! Guerrier 1: %d PV restants\n", pv1 < 0 ? 0 : pv1);
        if (pv1 <= 0) {
            print_line("🏆 Guerrier 2 VICTOIRE!");
            return;
        }
    }
}
