#include "functions/functions.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/dispatcher.h"

KivoFunction kivo_functions[MAX_FUNCTIONS];
int kivo_function_count = 0;

namespace {
// Deep enough for any sensible nesting, far below what the stack can take.
constexpr int MAX_CALL_DEPTH = 64;
int call_depth = 0;
// Set when the depth limit is hit: every enclosing call stops too, or a body calling
// itself twice would still run 2^64 statements.
bool calls_aborted = false;
}  // namespace

bool append_kivo_function(const char* name, const char* code, const char* filename) {
    if (kivo_function_count >= MAX_FUNCTIONS) return false;
    KivoFunction& slot = kivo_functions[kivo_function_count];
    copy_field(slot.name, sizeof slot.name, name);
    copy_field(slot.code, sizeof slot.code, code);
    copy_field(slot.filename, sizeof slot.filename, filename);
    ++kivo_function_count;
    return true;
}

void handle_fonction(char* line) {
    char* name = argument_text(line, "ki.fonction");
    if (name == nullptr) return;
    char* code = split_first_comma(name);
    if (code == nullptr) {
        kivo_error("ki.fonction nécessite deux arguments: nom et code");
        return;
    }
    trim(name);
    trim(code);
    if (std::strncmp(name, "kiv", 3) != 0) {
        kivo_error("Les fonctions réutilisables doivent commencer par 'kiv'");
        return;
    }
    strip_quotes_trimmed(code);
    if (!fits_field(name, FUNCTION_NAME_SIZE)) {
        // A cut name could make two different definitions collide.
        kivo_error("Nom de fonction trop long (49 caractères au maximum)");
        return;
    }
    if (kivo_function_count >= MAX_FUNCTIONS) {
        kivo_error("Trop de fonctions définies");
        return;
    }
    append_kivo_function(name, code, "current");
    std::printf("✅ Fonction '%s' créée avec succès!\n", name);
    std::printf("📝 Code: %s\n", code);
}

int find_kivo_function(const char* name) {
    for (int i = 0; i < kivo_function_count; ++i) {
        if (std::strcmp(kivo_functions[i].name, name) == 0) return i;
    }
    return -1;
}

void execute_kivo_function(const char* function_name, const char* /*args: accepted, not used*/) {
    int index = find_kivo_function(function_name);
    if (index < 0) {
        kivo_error("Fonction Kivo non trouvée");
        return;
    }
    const KivoFunction& function = kivo_functions[index];
    if (calls_aborted) return;
    if (call_depth >= MAX_CALL_DEPTH) {
        kivo_error("Trop d'appels de fonctions imbriqués (64 au maximum): exécution interrompue");
        calls_aborted = true;
        return;
    }
    std::printf("🔄 Exécution de la fonction '%s'...\n", function.name);
    std::printf("📂 Source: %s\n", function.filename);

    // Each call walks its own copy, so nested statements never move this position.
    char body[FUNCTION_CODE_SIZE];
    copy_field(body, sizeof body, function.code);
    ++call_depth;
    char* cursor = body;
    while (!calls_aborted) {
        char* semicolon = std::strchr(cursor, ';');
        if (semicolon != nullptr) *semicolon = '\0';
        if (*cursor != '\0') {
            trim(cursor);
            if (cursor[0] != '\0' && cursor[0] != '#') interpret_line(cursor);
        }
        if (semicolon == nullptr) break;
        cursor = semicolon + 1;
    }
    --call_depth;
    if (calls_aborted) {
        if (call_depth == 0) calls_aborted = false;
        return;
    }
    std::printf("✅ Fonction '%s' exécutée avec succès!\n", function.name);
}
