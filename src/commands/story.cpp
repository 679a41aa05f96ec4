#include "commands/story.h"

#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "base/version.h"
#include "values/console.h"

namespace {

constexpr const char* RULE = "════════════════════════════════════════════════════════════════";

// Each typed byte is flushed before its pause so the typing shows mid-line.
constexpr unsigned TYPING_PAUSE_US = 50000;

// Width between the two borders of the epilogue box.
constexpr int BOX_INNER_WIDTH = 62;

// Argument text with its enclosing quotes dropped only when they sit at the very edges.
char* story_text(Statement& statement) {
    char* text = statement.arguments();
    if (text == nullptr) return nullptr;
    strip_quotes_raw(text);
    return text;
}

void print_blanks(long long count) {
    for (long long k = 0; k < count; ++k) std::putchar(' ');
}

}  // namespace

void handle_histoire_recit(Statement& statement) {
    char* text = story_text(statement);
    if (text == nullptr) return;

    std::printf("📖 RÉCIT KIVO v%s 📖\n", KIVO_VERSION);
    apply_color("PINK");
    std::printf("%s\n", RULE);
    std::printf("                          📚 HISTOIRE 📚\n");
    std::printf("%s\n", RULE);
    std::printf("\n");

    // Byte by byte, not character by character: a multi-byte letter costs several pauses.
    for (const char* byte = text; *byte != '\0'; ++byte) {
        std::putchar(*byte);
        flush_output();
        pause_microseconds(TYPING_PAUSE_US);
    }

    std::printf("\n\n");
    std::printf("%s\n", RULE);
    reset_color();
    std::printf("✨ Histoire racontée avec la magie de Kivo!\n");
}

void handle_histoire_end(Statement& statement) {
    char* text = story_text(statement);
    if (text == nullptr) return;

    std::printf("🎬 FIN DE L'HISTOIRE KIVO v%s 🎬\n", KIVO_VERSION);
    apply_color("RED");
    std::printf("╔══════════════════════════════════════════════════════════════╗\n");
    std::printf("║                        🎭 ÉPILOGUE 🎭                        ║\n");
    std::printf("╠══════════════════════════════════════════════════════════════╣\n");
    std::printf("║                                                              ║\n");

    // Centred by bytes, not characters; a text wider than the box gets no blanks
    // and pushes the right border out.
    long long text_len = static_cast<long long>(std::strlen(text));
    long long padding = BOX_INNER_WIDTH - text_len;
    long long left = padding / 2;
    long long right = padding - left;
    std::printf("║");
    if (left > 0) print_blanks(left);
    std::printf("%s", text);
    if (right > 0) print_blanks(right);
    std::printf("║\n");

    std::printf("║                                                              ║\n");
    std::printf("╚══════════════════════════════════════════════════════════════╝\n");
    reset_color();
    std::printf("\n🌟 THE END 🌟\n");
    std::printf("👏 Bravo! Histoire terminée avec panache!\n");
    std::printf("📚 Merci d'avoir utilisé le conteur Kivo v%s!\n", KIVO_VERSION);
}
