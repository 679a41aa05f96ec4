#include "commands/creators.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/args.h"
#include "commands/narration.h"

namespace {

// A chatbot keeps at most this many keyword-response pairs; later ones are ignored.
constexpr int ROBOT_MAX_RESPONSES = 10;

void print_lines(const char* const* lines, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) std::printf("%s\n", lines[k]);
}

}  // namespace

void handle_owngame(Statement& statement) {
    char* game_concept = statement.arguments();
    if (game_concept == nullptr) return;
    strip_quotes_raw(game_concept);

    std::printf("🎮 CRÉATEUR DE JEUX KIVO v6.0 🎮\n");
    std::printf("Concept de jeu: %s\n", game_concept);

    static const Narration steps[] = {
        {"🔧 Génération du moteur de jeu...", 800000},
        {"🎨 Création des graphismes ASCII...", 600000},
        {"🎵 Composition de la bande sonore...", 500000},
        {"🎯 Programmation de la logique de jeu...", 700000},
    };
    narrate(steps);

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
    print_lines(controls, sizeof controls / sizeof controls[0]);

    static const char* const goals[] = {
        "   - Explorez le monde de Kivo",
        "   - Résolvez les énigmes",
        "   - Collectez les trésors",
        "   - Devenez le maître du code!",
    };
    std::printf("\n🏆 OBJECTIFS:\n");
    print_lines(goals, sizeof goals / sizeof goals[0]);

    std::printf("\n✅ Jeu '%s' créé avec succès!\n", game_concept);
    std::printf("🎮 Prêt à jouer! Que l'aventure commence!\n");
}

void handle_create_robot(Statement& statement) {
    char* pieces[2];
    if (!statement.arguments(pieces, "deux arguments: nom et réponses")) return;
    char* args = pieces[0];
    char* responses = pieces[1];
    char* robot_name = strip_quotes_trimmed(args);
    strip_quotes_trimmed(responses);

    std::printf("🤖 CRÉATION CHATBOT KIVO v6.0 🤖\n");
    std::printf("Nom du robot: %s\n", robot_name);
    static const Narration steps[] = {
        {"🧠 Installation de l'intelligence artificielle...", 800000},
        {"💬 Configuration des réponses conversationnelles...", 600000},
    };
    narrate(steps);
    std::printf("📚 Base de connaissances du robot:\n");

    // Pieces without a ':' are not pairs: skipped, and they use up none of the ten places.
    int response_count = 0;
    for (char* piece : comma_list(responses)) {
        if (response_count >= ROBOT_MAX_RESPONSES) break;
        char* colon = std::strchr(piece, ':');
        if (colon == nullptr) continue;
        *colon = '\0';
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

void handle_exercice_create(Statement& statement) {
    // The subject is shown exactly as written, quotes and blanks included.
    char* subject = statement.arguments();
    if (subject == nullptr) return;

    std::printf("📚 CRÉATEUR D'EXERCICES KIVO 📚\n");
    std::printf("Sujet: %s\n", subject);
    std::printf("📝 Exercice personnalisé créé!\n");
    std::printf("🎯 Utilisez ki.input pour les réponses interactives!\n");
    std::printf("✅ Exercice prêt à être utilisé!\n");
}

// The fixed exercises take no arguments and ignore whatever the line holds.

void handle_exercice_gest_pgi(Statement&) {
    static const char* const lines[] = {
        "💼 EXERCICE PGI KIVO - BAC STMG 💼",
        "📊 Progiciel de Gestion Intégrée",
        "❓ Question: Quels sont les modules d'un PGI?",
        "💡 Réponse attendue: Comptabilité, RH, Ventes, Stocks, etc.",
        "🎓 Niveau: Terminale STMG",
    };
    print_lines(lines, sizeof lines / sizeof lines[0]);
}

void handle_exercice_gest_treso(Statement&) {
    static const char* const lines[] = {
        "💰 EXERCICE TRÉSORERIE KIVO - BAC STMG 💰",
        "📈 Gestion financière",
        "❓ Calculez: FRNG = Capitaux permanents - Actif immobilisé",
        "❓ BFR = Actif circulant - Passif circulant",
        "❓ Trésorerie = FRNG - BFR",
        "🎓 Exercice de gestion niveau BAC STMG",
    };
    print_lines(lines, sizeof lines / sizeof lines[0]);
}

void handle_exercice_math(Statement&) {
    static const char* const lines[] = {
        "🔢 EXERCICE MATHÉMATIQUES KIVO 🔢",
        "📐 Mathématiques BAC Général/STMG",
        "❓ Question: Résolvez l'équation du second degré",
        "📝 ax² + bx + c = 0",
        "💡 Utilisez Δ = b² - 4ac",
        "🎓 Niveau: Première/Terminale",
    };
    print_lines(lines, sizeof lines / sizeof lines[0]);
}

void handle_exercice_histoire(Statement&) {
    static const char* const lines[] = {
        "🏛️ EXERCICE HISTOIRE-GÉO KIVO 🏛️",
        "🌍 Histoire-Géographie",
        "❓ Question: Quelles sont les causes de la Première Guerre mondiale?",
        "📚 Thèmes: Nationalisme, impérialisme, alliances",
        "🎓 Niveau: BAC Général/STMG",
    };
    print_lines(lines, sizeof lines / sizeof lines[0]);
}

void handle_exercice_mana(Statement&) {
    static const char* const lines[] = {
        "👔 EXERCICE MANAGEMENT KIVO - BAC STMG 👔",
        "🏢 Sciences de gestion et management",
        "❓ Question: Définissez les styles de management",
        "💼 Réponses: Directif, Persuasif, Participatif, Délégatif",
        "🎓 Niveau: Terminale STMG",
    };
    print_lines(lines, sizeof lines / sizeof lines[0]);
}
