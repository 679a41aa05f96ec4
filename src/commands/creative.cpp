/*
 * Prints fixed drawings, a framed text, a coloured palette, and creatures and stat sheets built
 * from random draws. The constant records hold the wording and numbers, and the handlers hold the
 * order of output. handle_drawing, run_creature and run_stat_sheet take their record from the
 * statement, so one function serves several commands, and the record tied to a command must be of
 * the type its handler asks for. Handlers that need arguments stop quietly when the statement
 * yields none. The two random handlers reseed first, finish all their draws, and only then print
 * the results.
 */
#include "commands/creative.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/args.h"
#include "base/platform.h"
#include "base/version.h"
#include "commands/narration.h"
#include "values/console.h"

namespace {

// ---------------------------------------------------------------- drawings

template <std::size_t N>
constexpr Drawing drawing_of(const char* const (&lines)[N]) {
    // N is deduced from the array, so the count follows when a row is added or removed. The record
    // refers to the array instead of holding the rows, so the array must outlive it; the ones used
    // here last for the whole program.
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

// A backslash is written twice in the source and printed once, so a row with two of them looks two
// columns too wide here: the ears and the eyes below them both print as 12 columns.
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

// The palette arrays hold only the picture. The closing sentence is added by handle_palette
// because it contains the colour the user gave, so these stay apart from the complete drawings
// above, such as sheep_lines.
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

// One row of the palette table. The name is compared byte for byte with the user's word, so
// 'Mouton' does not find "mouton". The arrays have different lengths (4, 4, 6 and 5 rows), hence a
// pointer with a count.
struct PaletteDrawing {
    const char* name;
    const char* const* lines;
    std::size_t line_count;
    const char* closing;  // the closing line holds the colour name after this text
    const char* closing_end;
};

template <std::size_t N>
constexpr PaletteDrawing palette_entry(const char* name, const char* const (&lines)[N], const char* closing,
                                       const char* closing_end) {
    return {name, lines, N, closing, closing_end};
}

// The end of the sentence is kept per row because the French participle agrees with the noun:
// "créée" for abeille, "créé" for the other three. The blanks next to the colour belong to these
// strings, as the handler adds none.
const PaletteDrawing palette_drawings[] = {
    palette_entry("mouton", palette_mouton, "🐑 Mouton ", " créé!"),
    palette_entry("oiseau", palette_oiseau, "🐦 Oiseau ", " créé!"),
    palette_entry("abeille", palette_abeille, "🐝 Abeille ", " créée!"),
    palette_entry("dragon", palette_dragon, "🐉 Dragon ", " créé!"),
};

// The story or legend: the untrimmed argument text, without its quotes when it has both.
char* creature_text(Statement& statement) {
    // Null is passed on to the caller, which must test it before printing. Whether quotes were
    // found is ignored, so an unquoted story is accepted too, unlike in handle_draw_pers.
    char* text = statement.arguments();
    if (text != nullptr) strip_quotes_raw(text);
    return text;
}

// A trait's word: a draw mod the six words.
const char* pick(const Trait& trait, int draw) {
    // The cast keeps the index in range for a negative draw, whose signed remainder could be
    // negative and point before the array. A draw of 20 gives 20 % 6 = 2, the third word:
    // "Cristallin" for the pet's colour.
    return trait.words[static_cast<unsigned>(draw) % std::size(trait.words)];
}

}  // namespace

// ---------------------------------------------------------------- creatures

const Creature pet_creature = {
    .opening = {
        .title = "🐾 CRÉATION D'ANIMAL PERSONNALISÉ KIVO v" KIVO_VERSION_TEXT " 🐾",
        .label = "Histoire de l'animal: ",
        .steps = {
            {"🧬 Génération de l'ADN unique...", 800000},
            {"🎨 Création de l'apparence...", 600000},
            {"🧠 Développement de la personnalité...", 500000},
            {"⚡ Insufflation de la vie...", 700000},
        },
    },
    .birth = "✨ VOTRE ANIMAL PERSONNALISÉ EST NÉ! ✨",
    .rule = "═══════════════════════════════════════",
    .text_label = "🏷️  Histoire: ",
    .traits = {
        {"🌈 Couleur: ", {"Doré", "Argenté", "Cristallin", "Arc-en-ciel", "Étoilé", "Mystique"}},
        {"📏 Taille: ", {"Minuscule", "Petit", "Moyen", "Grand", "Gigantesque", "Légendaire"}},
        {"⚡ Pouvoir: ", {"Télépathie", "Vol", "Invisibilité", "Téléportation", "Magie", "Sagesse infinie"}},
    },
    .facts = {
        "❤️  Niveau d'affection: ∞",
        "🍃 Habitat: Monde de Kivo",
        "🎵 Cri: *Sons magiques indescriptibles*",
    },
    .closing = "🐾 Votre compagnon Kivo est prêt à vous accompagner dans vos aventures!",
};

// Unlike pet_creature, this record sets a power range, its label and closing_end. With closing_end
// set, run_creature puts the user's text inside the last sentence: Zor gives "Le titan Zor domine
// désormais l'univers Kivo!", so the blanks around the gap must stay.
const Creature titan_creature = {
    .opening = {
        .title = "⚡ CRÉATION DE TITAN LÉGENDAIRE KIVO v" KIVO_VERSION_TEXT " ⚡",
        .label = "Légende du titan: ",
        .steps = {
            {"🌋 Éveil des forces primordiales...", 1000000},
            {"⚡ Forge du corps titanesque...", 800000},
            {"🔥 Allumage de l'âme immortelle...", 600000},
            {"👑 Couronnement du pouvoir ultime...", 900000},
        },
    },
    .birth = "👑 VOTRE TITAN LÉGENDAIRE S'ÉLÈVE! 👑",
    .rule = "═══════════════════════════════════════════════════",
    .text_label = "📜 Légende: ",
    .traits = {
        {"🌟 Élément: ",
         {"Foudre", "Lave", "Glace Éternelle", "Vent Cosmique", "Terre Sacrée", "Lumière Pure"}},
        {"⚔️  Arme: ",
         {"Épée Dimensionnelle", "Marteau des Mondes", "Arc Stellaire", "Bâton du Temps", "Griffes d'Éternité",
          "Livre des Sorts"}},
        {"🏰 Domaine: ",
         {"Montagnes Flottantes", "Océan de Magma", "Forêt Cristalline", "Désert de Sable d'Or",
          "Ville des Nuages", "Royaume des Codes"}},
    },
    .power = {1000, 9000},
    .power_reading = {"💪 Niveau de puissance: "},
    .facts = {
        "⏳ Âge: Depuis l'aube des temps",
        "🎯 Mission: Protéger l'univers Kivo",
        "💀 Ennemis vaincus: Innombrables",
    },
    .closing = "⚡ Le titan ",
    .closing_end = " domine désormais l'univers Kivo!",
};

// The rows are drawn and printed in this order, and their sum goes to the bands. No total_divisor
// is given here, so the type's default applies; run_stat_sheet divides by it, so it must not be 0.
const StatSheet pet_stats = {
    .title = "🐾 GÉNÉRATEUR DE STATS D'ANIMAUX KIVO v" KIVO_VERSION_TEXT " 🐾",
    .heading = "📊 STATISTIQUES GÉNÉRÉES:",
    .rule = "════════════════════════════",
    .stats = {
        {"❤️  Points de Vie: ", {150, 50}},
        {"💪 Force: ", {80, 20}},
        {"💨 Vitesse: ", {70, 30}},
        {"🧠 Intelligence: ", {60, 40}},
        {"✨ Pouvoir Magique: ", {90, 10}},
        {"💖 Loyauté: ", {30, 70}},
    },
    .total = {"🏆 Score Total: ", " points"},
    .bands = {
        {0, {"✨ RANG: Rare!"}},
        {301, {"🌟 RANG: Épique!"}},
        {401, {"⭐ RANG: Légendaire!"}},
    },
    .closing = "🎯 Animal généré avec succès!",
};

// The class follows the exact total, not the rounded-down score.
const StatSheet titan_stats = {
    .title = "⚡ GÉNÉRATEUR DE STATS DE TITANS KIVO v" KIVO_VERSION_TEXT " ⚡",
    .heading = "📊 STATISTIQUES TITANESQUES:",
    .rule = "════════════════════════════════════",
    .stats = {
        {"💥 Puissance Destructrice: ", {5000, 5000}},
        {"🛡️  Défense Absolue: ", {4000, 3000}},
        {"⚡ Vitesse Cosmique: ", {3000, 1000}},
        {"🌟 Magie Primordiale: ", {6000, 4000}},
        {"📚 Sagesse Éternelle: ", {8000, 2000}},
        {"💀 Capacité de Destruction: ", {4000, 6000}},
    },
    .total = {"👑 Score Titanesque: ", " points"},
    .total_divisor = 100,
    .bands = {
        {0, {"🔥 CLASSE: Titan Légendaire!", "🎯 Maître de plusieurs dimensions!"}},
        {25100, {"🌌 CLASSE: Titan Universel!", "🎯 Capable de créer et détruire des galaxies!"}},
    },
    .closing = "👑 Titan généré avec une puissance divine!",
};

// These records are constant-initialised from constant arrays, so they are ready before any
// dynamic initialisation runs, and a table built in another file can refer to them at start-up.
const Drawing heart_drawing = drawing_of(heart_lines);
const Drawing tree_drawing = drawing_of(tree_lines);
const Drawing dog_drawing = drawing_of(dog_lines);
const Drawing horse_drawing = drawing_of(horse_lines);
const Drawing goat_drawing = drawing_of(goat_lines);
const Drawing sheep_drawing = drawing_of(sheep_lines);
const Drawing bird_drawing = drawing_of(bird_lines);
const Drawing fish_drawing = drawing_of(fish_lines);

// Rows go through "%s", never as the format itself, so a '%' added to a drawing would print as it
// stands.
void handle_drawing(Statement& statement) {
    const Drawing& drawing = statement.data<Drawing>();
    for (std::size_t i = 0; i < drawing.line_count; ++i) std::printf("%s\n", drawing.lines[i]);
}

// The user's own line is printed only when it is quoted, with nothing around the quotes.
void handle_draw_pers(Statement& statement) {
    // The text is used only after strip_quotes_raw has run, since that call both removes the
    // quotes and tells whether the pair was there.
    char* text = statement.arguments();
    if (text == nullptr) return;
    if (strip_quotes_raw(text)) std::printf("%s\n", text);
}

// Reads nothing from the statement: whatever was written, the answer is the same error. The known
// drawings are served by handle_drawing.
void handle_draw(Statement&) {
    kivo_error(UNKNOWN_DRAWING);
}

// Takes the text first and the font name second, but prints them the other way round: 'Salut' with
// Arial gives "Police Arial: Salut". The middle row has no right border, as its width depends on
// both pieces.
void handle_jolie_txt(Statement& statement) {
    char* pieces[2];
    if (!statement.arguments(pieces)) return;
    const char* text = strip_quotes_trimmed(pieces[0]);
    char* police = pieces[1];
    trim(police);  // the font name keeps its quotes
    std::printf("╔══════════════════════════════════════╗\n");
    std::printf("║  Police %s: %s\n", police, text);
    std::printf("╚══════════════════════════════════════╝\n");
}

// Both pieces lose their blanks and quotes before use. The two heading lines come before
// apply_color and the final line after reset_color, so the colour covers only the drawing and its
// closing sentence.
void handle_palette(Statement& statement) {
    char* pieces[2];
    if (!statement.arguments(pieces)) return;
    const char* dessin = strip_quotes_trimmed(pieces[0]);
    const char* couleur = strip_quotes_trimmed(pieces[1]);
    std::printf("🎨 PALETTE CRÉATIVE KIVO v" KIVO_VERSION_TEXT " 🎨\n");
    std::printf("Création: %s en %s\n", dessin, couleur);
    apply_color(couleur);
    // Stays null when no name matches, which is not an error: the word is then treated as a
    // drawing of the user's own.
    const PaletteDrawing* found = nullptr;
    for (const PaletteDrawing& drawing : palette_drawings) {
        if (std::strcmp(dessin, drawing.name) == 0) {
            found = &drawing;
            break;
        }
    }
    // With 'abeille' and 'rouge' the six rows are followed by "Abeille rouge créée!". With 'chat'
    // no row is found, and the generic sentence quotes the word and the colour.
    if (found != nullptr) {
        for (std::size_t i = 0; i < found->line_count; ++i) std::printf("%s\n", found->lines[i]);
        std::printf("%s%s%s\n", found->closing, couleur, found->closing_end);
    } else {
        std::printf("✨ Dessin personnalisé '%s' en %s\n", dessin, couleur);
        std::printf("🎨 [Votre imagination prend forme!]\n");
    }
    // Reached from both branches; a return added between apply_color and this call would leave the
    // colour set for later output.
    reset_color();
    std::printf("🌈 Création artistique terminée!\n");
}

// Tells the opening, draws everything, then prints the creature's card. The user's text appears in
// the opening, after the text label and, for a record with closing_end, in the last line.
void run_creature(Statement& statement) {
    const Creature& creature = statement.data<Creature>();
    char* text = creature_text(statement);
    if (text == nullptr) return;
    tell_opening(creature.opening, text);
    reseed_random();
    const char* words[CREATURE_TRAITS];
    // One draw per trait, in table order, with the power drawn after them. Reordering the traits
    // in a record changes which draw each one receives.
    for (std::size_t k = 0; k < std::size(words); ++k) words[k] = pick(creature.traits[k], draw_random());
    const int power = draw_value(creature.power);
    print_line(creature.birth);
    print_line(creature.rule);
    std::printf("%s%s\n", creature.text_label, text);
    for (std::size_t k = 0; k < std::size(words); ++k) std::printf("%s%s\n", creature.traits[k].before, words[k]);
    print_reading(creature.power_reading, power);
    print_lines(creature.facts);
    print_line(creature.rule);
    // closing_end selects the form: null means that closing is already a whole sentence, otherwise
    // closing and closing_end are the two halves around the text.
    if (creature.closing_end == nullptr)
        print_line(creature.closing);
    else
        std::printf("%s%s%s\n", creature.closing, text, creature.closing_end);
}

// Takes no argument from the user; the sheet alone decides the output. Values are kept in an array
// because all of them are drawn and summed before the heading is printed.
void run_stat_sheet(Statement& statement) {
    const StatSheet& sheet = statement.data<StatSheet>();
    print_line(sheet.title);
    reseed_random();
    int values[SHEET_STATS];
    int total = 0;
    for (std::size_t k = 0; k < std::size(values); ++k) {
        values[k] = draw_value(sheet.stats[k].draw);
        total += values[k];
    }
    print_line(sheet.heading);
    print_line(sheet.rule);
    // The reading is built on the spot from the label alone; only the total's reading, below,
    // comes complete from the sheet.
    for (std::size_t k = 0; k < std::size(values); ++k) print_reading({sheet.stats[k].before}, values[k]);
    print_line(sheet.rule);
    // Integer division drops the remainder for display only: with a divisor of 100, a total of
    // 25150 is shown as 251, while print_band still receives 25150. Passing the divided score
    // there would no longer fit bands written in full totals, such as 25100.
    print_reading(sheet.total, total / sheet.total_divisor);
    print_band(sheet.bands, total);
    print_line(sheet.closing);
}
