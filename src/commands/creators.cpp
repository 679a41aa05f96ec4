/*
 * Stages a game or a chatbot around the user's words and holds the texts of the school exercises.
 * Both handlers take their argument text first and return at once when it is not there, clean it
 * in place, pass it to tell_opening with a constant Narrative, then print their own ending.
 * Nothing is kept between commands: the chatbot's pairs are cut out of the statement's text,
 * printed and counted as they are found. The exercises are constant data with no handler here.
 */
#include "commands/creators.h"

#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/version.h"

namespace {

// A chatbot keeps at most this many keyword-response pairs; later ones are ignored.
constexpr int ROBOT_MAX_RESPONSES = 10;

// The version macro has to expand to a string literal, since it is joined to its neighbours at
// compile time. Designated initializers must follow the order in which Narrative declares its
// members, and the members left out keep their defaults.
const Narrative game_opening = {
    .title = "🎮 CRÉATEUR DE JEUX KIVO v" KIVO_VERSION_TEXT " 🎮",
    .label = "Concept de jeu: ",
    .steps = {
        {"🔧 Génération du moteur de jeu...", 800000},
        {"🎨 Création des graphismes ASCII...", 600000},
        {"🎵 Composition de la bande sonore...", 500000},
        {"🎯 Programmation de la logique de jeu...", 700000},
    },
};

const Narrative chatbot_opening = {
    .title = "🤖 CRÉATION CHATBOT KIVO v" KIVO_VERSION_TEXT " 🤖",
    .label = "Nom du robot: ",
    .steps = {
        {"🧠 Installation de l'intelligence artificielle...", 800000},
        {"💬 Configuration des réponses conversationnelles...", 600000},
    },
};

}  // namespace

// The concept is edited in place, so the opening, the title line and the closing line all show the
// same unquoted text.
void handle_owngame(Statement& statement) {
    char* game_concept = statement.arguments();
    if (game_concept == nullptr) return;
    strip_quotes_raw(game_concept);
    tell_opening(game_opening, game_concept);

    std::printf("🌟 ===== VOTRE JEU PERSONNALISÉ ===== 🌟\n");
    std::printf("Titre: %s\n", game_concept);
    std::printf("Genre: Aventure Kivo Interactive\n");
    std::printf("Joueurs: 1-∞\n");
    std::printf("Difficulté: Ajustable\n");

    static const char* const controls[] = {
        "   [W] - Avancer", "   [S] - Reculer",    "   [A] - Gauche",  "   [D] - Droite",
        "   [E] - Interagir", "   [I] - Inventaire", "   [Q] - Quitter",
    };
    std::printf("\n🎲 COMMANDES DU JEU:\n");
    // The array is passed without a count or an end marker, so it must stay a real array whose
    // length belongs to its type.
    print_lines(controls);

    static const char* const goals[] = {
        "   - Explorez le monde de Kivo",
        "   - Résolvez les énigmes",
        "   - Collectez les trésors",
        "   - Devenez le maître du code!",
    };
    std::printf("\n🏆 OBJECTIFS:\n");
    print_lines(goals);

    std::printf("\n✅ Jeu '%s' créé avec succès!\n", game_concept);
    std::printf("🎮 Prêt à jouer! Que l'aventure commence!\n");
}

// Needs two pieces, the robot's name and the whole list of pairs; without them it returns before
// printing the opening.
void handle_create_robot(Statement& statement) {
    char* pieces[2];
    if (!statement.arguments(pieces)) return;
    const char* robot_name = strip_quotes_trimmed(pieces[0]);
    char* responses = strip_quotes_trimmed(pieces[1]);
    tell_opening(chatbot_opening, robot_name);
    std::printf("📚 Base de connaissances du robot:\n");

    // Pieces without a ':' are not pairs: skipped, and they use up none of the ten places.
    int response_count = 0;
    for (char* piece : comma_list(responses)) {
        // Tested before the piece is looked at, so the loop ends at the first piece after the
        // tenth pair, whether or not it holds a ':'.
        if (response_count >= ROBOT_MAX_RESPONSES) break;
        // The first ':' splits the pair and later ones stay in the response. For "salut:Bonjour,
        // oops, heure:10:30" the pairs are salut → Bonjour and heure → 10:30, and the final count
        // is 2.
        char* colon = std::strchr(piece, ':');
        if (colon == nullptr) continue;
        *colon = '\0';
        // Both pointers lie inside the piece, which the terminator has just cut in two, so nothing
        // is copied or freed.
        char* keyword = piece;
        char* response = colon + 1;
        trim(keyword);
        trim(response);
        ++response_count;
        std::printf("   🔹 %s → %s\n", keyword, response);
    }

    std::printf("✅ Chatbot '%s' créé avec succès!\n", robot_name);
    std::printf("🎯 %d réponses programmées\n", response_count);
    std::printf("🗣️ %s: 'Bonjour! Je suis %s, votre assistant Kivo!'\n", robot_name, robot_name);
}

// The subject is shown exactly as written, quotes and blanks included.
const Narrative exercise_creation = {
    .title = "📚 CRÉATEUR D'EXERCICES KIVO 📚",
    .label = "Sujet: ",
    .closing = {
        "📝 Exercice personnalisé créé!",
        "🎯 Utilisez ki.input pour les réponses interactives!",
        "✅ Exercice prêt à être utilisé!",
    },
};

// The fixed exercises read nothing of their line: a title and their lines.

const Narrative pgi_exercise = {
    .title = "💼 EXERCICE PGI KIVO - BAC STMG 💼",
    .closing = {
        "📊 Progiciel de Gestion Intégrée",
        "❓ Question: Quels sont les modules d'un PGI?",
        "💡 Réponse attendue: Comptabilité, RH, Ventes, Stocks, etc.",
        "🎓 Niveau: Terminale STMG",
    },
};

// A const object at namespace scope is local to its source file by default; the extern declaration
// in creators.h, included above, is what lets other files use these rows.
const Narrative treso_exercise = {
    .title = "💰 EXERCICE TRÉSORERIE KIVO - BAC STMG 💰",
    .closing = {
        "📈 Gestion financière",
        "❓ Calculez: FRNG = Capitaux permanents - Actif immobilisé",
        "❓ BFR = Actif circulant - Passif circulant",
        "❓ Trésorerie = FRNG - BFR",
        "🎓 Exercice de gestion niveau BAC STMG",
    },
};

const Narrative math_exercise = {
    .title = "🔢 EXERCICE MATHÉMATIQUES KIVO 🔢",
    .closing = {
        "📐 Mathématiques BAC Général/STMG",
        "❓ Question: Résolvez l'équation du second degré",
        "📝 ax² + bx + c = 0",
        "💡 Utilisez Δ = b² - 4ac",
        "🎓 Niveau: Première/Terminale",
    },
};

const Narrative histoire_exercise = {
    .title = "🏛️ EXERCICE HISTOIRE-GÉO KIVO 🏛️",
    .closing = {
        "🌍 Histoire-Géographie",
        "❓ Question: Quelles sont les causes de la Première Guerre mondiale?",
        "📚 Thèmes: Nationalisme, impérialisme, alliances",
        "🎓 Niveau: BAC Général/STMG",
    },
};

const Narrative mana_exercise = {
    .title = "👔 EXERCICE MANAGEMENT KIVO - BAC STMG 👔",
    .closing = {
        "🏢 Sciences de gestion et management",
        "❓ Question: Définissez les styles de management",
        "💼 Réponses: Directif, Persuasif, Participatif, Délégatif",
        "🎓 Niveau: Terminale STMG",
    },
};
