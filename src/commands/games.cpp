#include "commands/games.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/input.h"
#include "core/platform.h"
#include "values/expression.h"

namespace {

constexpr int RANDOM_TEXT_SLOTS = 10;
constexpr std::size_t RANDOM_TEXT_SIZE = 500;

// Reads one answer line; the prompt must be visible before the wait.
bool read_answer(std::string& answer) {
    std::fflush(stdout);
    return read_input_line(stdin, answer);
}

}  // namespace

int typed_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate in 64 bits and stop growing past the int range, so no digit count overflows.
    std::int64_t magnitude = 0;
    const std::int64_t limit = static_cast<std::int64_t>(INT_MAX) + 1;
    while (*p >= '0' && *p <= '9') {
        if (magnitude <= limit) magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (magnitude > limit) magnitude = limit;
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

void handle_nombre_random(char* line) {
    char* args = argument_text(line, "ki.nombre.random");
    if (args == nullptr) return;
    char* max_text = split_first_comma(args);
    if (max_text == nullptr) {
        kivo_error("ki.nombre.random nécessite deux arguments: min et max");
        return;
    }
    int min = numeric_argument(args);
    int max = numeric_argument(max_text);
    if (min >= max) {
        kivo_error("Le minimum doit être inférieur au maximum");
        return;
    }
    // The span of two far-apart bounds exceeds int, so the whole draw is done in 64 bits.
    std::int64_t span = static_cast<std::int64_t>(max) - min + 1;
    reseed_random();
    std::int64_t random_num = min + draw_random() % span;
    std::printf("Nombre aléatoire: %d\n", static_cast<int>(random_num));
}

void handle_random_txt(char* line) {
    char* args = argument_text(line, "ki.random.txt");
    if (args == nullptr) return;
    std::vector<char*> pieces = comma_list(args);
    if (pieces.empty()) {
        kivo_error("Aucun texte fourni pour ki.random.txt");
        return;
    }
    char texts[RANDOM_TEXT_SLOTS][RANDOM_TEXT_SIZE];
    int count = 0;
    for (char* piece : pieces) {
        if (count == RANDOM_TEXT_SLOTS) break;
        strip_quotes_trimmed(piece);
        if (!fits_field(piece, RANDOM_TEXT_SIZE)) {
            kivo_error("Texte trop long pour ki.random.txt (499 caractères au plus)");
            return;
        }
        copy_field(texts[count], RANDOM_TEXT_SIZE, piece);
        ++count;
    }
    reseed_random();
    int random_index = draw_random() % count;
    std::printf("Texte aléatoire: %s\n", texts[random_index]);
}
