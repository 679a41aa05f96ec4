#include "commands/creative.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "values/console.h"

namespace {

template <std::size_t N>
void print_lines(const char* const (&lines)[N]) {
    for (const char* text : lines) std::printf("%s\n", text);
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


struct NamedDrawing {
    const char* name;
    void (*draw)();
};

// Tested in this order on the whole line; the first name found wins.
const NamedDrawing drawings[] = {
    {"ki.draw.heart", draw_heart}, {"ki.draw.tree", draw_tree},   {"ki.draw.dog", draw_dog},
    {"ki.draw.horse", draw_horse}, {"ki.draw.goat", draw_goat},   {"ki.draw.sheep", draw_sheep},
    {"ki.draw.bird", draw_bird},   {"ki.draw.fish", draw_fish},
};

// The user's own line is printed only when it is quoted, with nothing around the quotes.
void draw_pers(char* line) {
    char* text = argument_text(line, "ki.draw.pers");
    if (text == nullptr) return;
    if (strip_quotes_raw(text)) std::printf("%s\n", text);
}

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

}  // namespace

void draw_heart() { print_lines(heart_lines); }
void draw_tree() { print_lines(tree_lines); }
void draw_dog() { print_lines(dog_lines); }
void draw_horse() { print_lines(horse_lines); }
void draw_goat() { print_lines(goat_lines); }
void draw_sheep() { print_lines(sheep_lines); }
void draw_bird() { print_lines(bird_lines); }
void draw_fish() { print_lines(fish_lines); }

void handle_draw(char* line) {
    for (const NamedDrawing& drawing : drawings) {
        if (std::strstr(line, drawing.name) != nullptr) {
            drawing.draw();
            return;
        }
    }
    if (std::strstr(line, "ki.draw.pers") != nullptr) {
        draw_pers(line);
        return;
    }
    kivo_error("Fonction de dessin non reconnue");
}

void handle_jolie_txt(char* line) {
    char* text = argument_text(line, "ki.jolie.txt");
    if (text == nullptr) return;
    char* police = split_first_comma(text);
    if (police == nullptr) {
        kivo_error("ki.jolie.txt nécessite deux arguments: texte et police");
        return;
    }
    trim(police);
    strip_quotes_trimmed(text);  // the font name keeps its quotes
    std::printf("╔══════════════════════════════════════╗\n");
    std::printf("║  Police %s: %s\n", police, text);
    std::printf("╚══════════════════════════════════════╝\n");
}

void handle_palette(char* line) {
    char* dessin = argument_text(line, "ki.palette");
    if (dessin == nullptr) return;
    char* couleur = split_first_comma(dessin);
    if (couleur == nullptr) {
        kivo_error("ki.palette nécessite deux arguments: dessin et couleur");
        return;
    }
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
        std::printf(found->closing, couleur);
    } else {
        std::printf("✨ Dessin personnalisé '%s' en %s\n", dessin, couleur);
        std::printf("🎨 [Votre imagination prend forme!]\n");
    }
    reset_color();
    std::printf("🌈 Création artistique terminée!\n");
}
