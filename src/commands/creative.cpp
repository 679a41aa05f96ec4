#include "commands/creative.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "commands/narration.h"
#include "values/console.h"

namespace {

// ---------------------------------------------------------------- drawings

template <std::size_t N>
constexpr Drawing drawing_of(const char* const (&lines)[N]) {
    return {lines, N};
}

const char* const heart_lines[] = {
    "  ♥♥♥   ♥♥♥  ",
    "♥♥♥♥♥ ♥♥♥♥♥",
    "♥♥♥♥♥♥♥♥♥♥♥",
    " ♥♥♥♥♥♥♥♥♥ ",
    "  ♥♥♥♥♥♥♥  ",
    "   ♥♥♥♥♥   ",
    "    ♥♥♥    ",
    "     ♥     ",
};

const char* const tree_lines[] = {
    "       🌲",
    "      🌲🌲🌲",
    "     🌲🌲🌲🌲🌲",
    "    🌲🌲🌲🌲🌲🌲🌲",
    "   🌲🌲🌲🌲🌲🌲🌲🌲🌲",
    "       ||||",
    "       ||||",
};

const char* const dog_lines[] = {
    "   /\\   /\\  ",
    "  (  . .)   ",
    "   )   (    ",
    "  (  v  )   ",
    "  ^^   ^^   ",
    "🐕 Woof! 🐕",
};

const char* const horse_lines[] = {
    "    /|   /|  ",
    "   (  oo )   ",
    "    )  (     ",
    "   (    )    ",
    "  ^^    ^^   ",
    "🐎 Neighh! 🐎",
};

const char* const goat_lines[] = {
    "   /\\   /\\  ",
    "  (  - -)   ",
    "   )   (    ",
    "  (  ~  )   ",
    "  ^^   ^^   ",
    "🐐 Baaah! 🐐",
};

const char* const sheep_lines[] = {
    "     ,--.    ",
    "    (    )   ",
    "   (  oo  )  ",
    "    \\    /   ",
    "     \\  /    ",
    "      \\/     ",
    "   @@@@@@@@  ",
    "🐑 Beeeh! 🐑",
};

const char* const bird_lines[] = {
    "     ,-.     ",
    "    /   \\    ",
    "   (  ^  )   ",
    "    \\   /    ",
    "     \\ /     ",
    "      v      ",
    "    /---\\    ",
    "🐦 Tweet! 🐦",
};

const char* const fish_lines[] = {
    "   ><(((('>  ",
    "     ~~~~    ",
    "   ><((('>   ",
    "     ~~      ",
    "   ><(('>    ",
    "🐟 Blub! 🐟",
};

const char* const palette_mouton[] = {
    "    🐑",
    "   (  o.o)",
    "    > ^ <",
    "   /_____\\",
};
const char* const palette_oiseau[] = {
    "     🐦",
    "    <(^v^)>",
    "     /|\\",
    "    /   \\",
};
const char* const palette_abeille[] = {
    "     🐝",
    "   .-\"\"\"-.  ",
    "  /       \\",
    " | o     o |",
    "  \\   ∩   /",
    "   '-...-'",
};
const char* const palette_dragon[] = {
    "     🐉",
    "    /~\\",
    "   (  o.o )",
    "    > ^ <",
    "   /_____\\",
};

struct PaletteDrawing {
    const char* name;
    const char* const* lines;
    std::size_t line_count;
    const char* closing;  // format filled with the colour name
};

template <std::size_t N>
constexpr PaletteDrawing palette_entry(const char* name, const char* const (&lines)[N], const char* closing) {
    return {name, lines, N, closing};
}

const PaletteDrawing palette_drawings[] = {
    palette_entry("mouton", palette_mouton, "🐑 Mouton %s créé!\n"),
    palette_entry("oiseau", palette_oiseau, "🐦 Oiseau %s créé!\n"),
    palette_entry("abeille", palette_abeille, "🐝 Abeille %s créée!\n"),
    palette_entry("dragon", palette_dragon, "🐉 Dragon %s créé!\n"),
};

// ---------------------------------------------------------------- creatures

const char* const couleurs[] = {"Doré", "Argenté", "Cristallin", "Arc-en-ciel", "Étoilé", "Mystique"};
const char* const tailles[] = {"Minuscule", "Petit", "Moyen", "Grand", "Gigantesque", "Légendaire"};
const char* const pouvoirs[] = {"Télépathie", "Vol", "Invisibilité", "Téléportation", "Magie", "Sagesse infinie"};

const char* const elements[] = {"Foudre",        "Lave",         "Glace Éternelle",
                                "Vent Cosmique", "Terre Sacrée", "Lumière Pure"};
const char* const armes[] = {"Épée Dimensionnelle", "Marteau des Mondes", "Arc Stellaire",
                             "Bâton du Temps",      "Griffes d'Éternité", "Livre des Sorts"};
const char* const domaines[] = {"Montagnes Flottantes", "Océan de Magma",   "Forêt Cristalline",
                                "Désert de Sable d'Or", "Ville des Nuages", "Royaume des Codes"};

template <std::size_t N>
const char* pick(const char* const (&words)[N], int draw) {
    return words[static_cast<unsigned>(draw) % N];
}


const char* const PET_RULE = "═══════════════════════════════════════";
const char* const TITAN_RULE = "═══════════════════════════════════════════════════";
const char* const PET_STATS_RULE = "════════════════════════════";
const char* const TITAN_STATS_RULE = "════════════════════════════════════";

// The story or legend: the untrimmed argument text, without its quotes when it has both.
char* creature_text(Statement& statement) {
    char* text = statement.arguments();
    if (text != nullptr) strip_quotes_raw(text);
    return text;
}

}  // namespace

const Drawing heart_drawing = drawing_of(heart_lines);
const Drawing tree_drawing = drawing_of(tree_lines);
const Drawing dog_drawing = drawing_of(dog_lines);
const Drawing horse_drawing = drawing_of(horse_lines);
const Drawing goat_drawing = drawing_of(goat_lines);
const Drawing sheep_drawing = drawing_of(sheep_lines);
const Drawing bird_drawing = drawing_of(bird_lines);
const Drawing fish_drawing = drawing_of(fish_lines);

void handle_drawing(Statement& statement) {
    const Drawing& drawing = statement.data<Drawing>();
    for (std::size_t i = 0; i < drawing.line_count; ++i) std::printf("%s\n", drawing.lines[i]);
}

// The user's own line is printed only when it is quoted, with nothing around the quotes.
void handle_draw_pers(Statement& statement) {
    char* text = statement.arguments();
    if (text == nullptr) return;
    if (strip_quotes_raw(text)) std::printf("%s\n", text);
}

void handle_draw(Statement&) {
    kivo_error("Fonction de dessin non reconnue");
}

void handle_jolie_txt(Statement& statement) {
    char* pieces[2];
    if (!statement.arguments(pieces, "deux arguments: texte et police")) return;
    char* text = pieces[0];
    char* police = pieces[1];
    trim(police);
    strip_quotes_trimmed(text);  // the font name keeps its quotes
    std::printf("╔══════════════════════════════════════╗\n");
    std::printf("║  Police %s: %s\n", police, text);
    std::printf("╚══════════════════════════════════════╝\n");
}

void handle_palette(Statement& statement) {
    char* pieces[2];
    if (!statement.arguments(pieces, "deux arguments: dessin et couleur")) return;
    char* dessin = pieces[0];
    char* couleur = pieces[1];
    strip_quotes_trimmed(dessin);
    strip_quotes_trimmed(couleur);
    std::printf("🎨 PALETTE CRÉATIVE KIVO v6.0 🎨\n");
    std::printf("Création: %s en %s\n", dessin, couleur);
    apply_color(couleur);
    const PaletteDrawing* found = nullptr;
    for (const PaletteDrawing& drawing : palette_drawings) {
        if (std::strcmp(dessin, drawing.name) == 0) {
            found = &drawing;
            break;
        }
    }
    if (found != nullptr) {
        for (std::size_t i = 0; i < found->line_count; ++i) std::printf("%s\n", found->lines[i]);
        std::printf(found->closing, couleur);  // a constant format of the table above
    } else {
        std::printf("✨ Dessin personnalisé '%s' en %s\n", dessin, couleur);
        std::printf("🎨 [Votre imagination prend forme!]\n");
    }
    reset_color();
    std::printf("🌈 Création artistique terminée!\n");
}

void handle_own_pet(Statement& statement) {
    char* text = creature_text(statement);
    if (text == nullptr) return;
    std::printf("🐾 CRÉATION D'ANIMAL PERSONNALISÉ KIVO v6.0 🐾\n");
    std::printf("Histoire de l'animal: %s\n", text);
    static const Narration steps[] = {
        {"🧬 Génération de l'ADN unique...", 800000},
        {"🎨 Création de l'apparence...", 600000},
        {"🧠 Développement de la personnalité...", 500000},
        {"⚡ Insufflation de la vie...", 700000},
    };
    narrate(steps);
    reseed_random();
    const char* couleur = pick(couleurs, draw_random());
    const char* taille = pick(tailles, draw_random());
    const char* pouvoir = pick(pouvoirs, draw_random());
    std::printf("✨ VOTRE ANIMAL PERSONNALISÉ EST NÉ! ✨\n");
    std::printf("%s\n", PET_RULE);
    std::printf("🏷️  Histoire: %s\n", text);
    std::printf("🌈 Couleur: %s\n", couleur);
    std::printf("📏 Taille: %s\n", taille);
    std::printf("⚡ Pouvoir: %s\n", pouvoir);
    std::printf("❤️  Niveau d'affection: ∞\n");
    std::printf("🍃 Habitat: Monde de Kivo\n");
    std::printf("🎵 Cri: *Sons magiques indescriptibles*\n");
    std::printf("%s\n", PET_RULE);
    std::printf("🐾 Votre compagnon Kivo est prêt à vous accompagner dans vos aventures!\n");
}

void handle_own_titan(Statement& statement) {
    char* text = creature_text(statement);
    if (text == nullptr) return;
    std::printf("⚡ CRÉATION DE TITAN LÉGENDAIRE KIVO v6.0 ⚡\n");
    std::printf("Légende du titan: %s\n", text);
    static const Narration steps[] = {
        {"🌋 Éveil des forces primordiales...", 1000000},
        {"⚡ Forge du corps titanesque...", 800000},
        {"🔥 Allumage de l'âme immortelle...", 600000},
        {"👑 Couronnement du pouvoir ultime...", 900000},
    };
    narrate(steps);
    reseed_random();
    const char* element = pick(elements, draw_random());
    const char* arme = pick(armes, draw_random());
    const char* domaine = pick(domaines, draw_random());
    int puissance = draw_random() % 1000 + 9000;
    std::printf("👑 VOTRE TITAN LÉGENDAIRE S'ÉLÈVE! 👑\n");
    std::printf("%s\n", TITAN_RULE);
    std::printf("📜 Légende: %s\n", text);
    std::printf("🌟 Élément: %s\n", element);
    std::printf("⚔️  Arme: %s\n", arme);
    std::printf("🏰 Domaine: %s\n", domaine);
    std::printf("💪 Niveau de puissance: %d\n", puissance);
    std::printf("⏳ Âge: Depuis l'aube des temps\n");
    std::printf("🎯 Mission: Protéger l'univers Kivo\n");
    std::printf("💀 Ennemis vaincus: Innombrables\n");
    std::printf("%s\n", TITAN_RULE);
    std::printf("⚡ Le titan %s domine désormais l'univers Kivo!\n", text);
}

void handle_nombre_pet(Statement&) {
    std::printf("🐾 GÉNÉRATEUR DE STATS D'ANIMAUX KIVO v6.0 🐾\n");
    reseed_random();
    int vie = draw_random() % 150 + 50;
    int force = draw_random() % 80 + 20;
    int vitesse = draw_random() % 70 + 30;
    int intelligence = draw_random() % 60 + 40;
    int magie = draw_random() % 90 + 10;
    int loyaute = draw_random() % 30 + 70;
    std::printf("📊 STATISTIQUES GÉNÉRÉES:\n");
    std::printf("%s\n", PET_STATS_RULE);
    std::printf("❤️  Points de Vie: %d\n", vie);
    std::printf("💪 Force: %d\n", force);
    std::printf("💨 Vitesse: %d\n", vitesse);
    std::printf("🧠 Intelligence: %d\n", intelligence);
    std::printf("✨ Pouvoir Magique: %d\n", magie);
    std::printf("💖 Loyauté: %d\n", loyaute);
    std::printf("%s\n", PET_STATS_RULE);
    int total = vie + force + vitesse + intelligence + magie + loyaute;
    std::printf("🏆 Score Total: %d points\n", total);
    if (total > 400) {
        std::printf("⭐ RANG: Légendaire!\n");
    } else if (total > 300) {
        std::printf("🌟 RANG: Épique!\n");
    } else {
        std::printf("✨ RANG: Rare!\n");
    }
    std::printf("🎯 Animal généré avec succès!\n");
}

void handle_nombre_titan(Statement&) {
    std::printf("⚡ GÉNÉRATEUR DE STATS DE TITANS KIVO v6.0 ⚡\n");
    reseed_random();
    int puissance = draw_random() % 5000 + 5000;
    int defense = draw_random() % 4000 + 3000;
    int vitesse = draw_random() % 3000 + 1000;
    int magie = draw_random() % 6000 + 4000;
    int sagesse = draw_random() % 8000 + 2000;
    int destruction = draw_random() % 4000 + 6000;
    std::printf("📊 STATISTIQUES TITANESQUES:\n");
    std::printf("%s\n", TITAN_STATS_RULE);
    std::printf("💥 Puissance Destructrice: %d\n", puissance);
    std::printf("🛡️  Défense Absolue: %d\n", defense);
    std::printf("⚡ Vitesse Cosmique: %d\n", vitesse);
    std::printf("🌟 Magie Primordiale: %d\n", magie);
    std::printf("📚 Sagesse Éternelle: %d\n", sagesse);
    std::printf("💀 Capacité de Destruction: %d\n", destruction);
    std::printf("%s\n", TITAN_STATS_RULE);
    int total = puissance + defense + vitesse + magie + sagesse + destruction;
    std::printf("👑 Score Titanesque: %d points\n", total / 100);
    // The class follows the exact total, not the rounded-down score.
    if (total > 25099) {
        std::printf("🌌 CLASSE: Titan Universel!\n");
        std::printf("🎯 Capable de créer et détruire des galaxies!\n");
    } else {
        std::printf("🔥 CLASSE: Titan Légendaire!\n");
        std::printf("🎯 Maître de plusieurs dimensions!\n");
    }
    std::printf("👑 Titan généré avec une puissance divine!\n");
}
