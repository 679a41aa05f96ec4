#include "functions/modules.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/args.h"
#include "base/files.h"
#include "functions/functions.h"
#include "rules/loaders.h"

namespace {

// A file of the working folder itself, named plainly ("m.kim", "./m.kim"): no folder
// above or below it, nothing hidden, no absolute path.
bool in_working_folder(const char* path) {
    while (std::strncmp(path, "./", 2) == 0) path += 2;
    return path[0] != '\0' && path[0] != '.' && std::strchr(path, '/') == nullptr;
}

}  // namespace

void handle_lire_module(Statement& statement) {
    char* path = statement.arguments();
    if (path == nullptr) return;
    load_kivo_module(statement.state, strip_quotes_trimmed(path));
}

void load_kivo_module(State& state, const char* path) {
    if (!Statement::fits_parameter(MODULE_PATH_FIELD, path)) return;
    if (state.folder_files_only && !in_working_folder(path)) {
        kivo_errorf("Module refusé : pendant une correction, seuls les fichiers donnés avec l'exercice se chargent "
                    "(« %s » n'en est pas un)", path);
        return;
    }
    // A directory opens but reads nothing, a FIFO blocks and /dev/zero never ends:
    // only a regular file can pass for a module.
    std::FILE* file = open_regular_file(path);
    if (file == nullptr) {
        kivo_error("Impossible d'ouvrir le fichier module");
        return;
    }
    std::printf("📦 Chargement du module Kivo: %s\n", path);
    if (state.module_count >= MAX_MODULES) {
        std::fclose(file);
        return;
    }
    // Read whole, as the checker reads it: at most MAX_WHOLE_FILE, since a regular file
    // can still be endless (/proc/self/pagemap).
    std::optional<std::string> text = read_whole(file);
    std::fclose(file);
    if (!text) {
        kivo_errorf("Module non lu : il est trop gros ou illisible (kivo lit au plus %zu Mio d'un fichier)",
                    MAX_WHOLE_FILE >> 20);
        return;
    }
    std::size_t function_count = 0;
    for (const ModuleEntry& entry : read_module(*text, MAX_MODULE_FUNCTIONS, FUNCTION_NAME_SIZE)) {
        if (entry.kind == ModuleLineKind::past_limit) continue;
        if (entry.kind != ModuleLineKind::definition) {
            kivo_error(module_refusal(entry, FUNCTION_NAME_SIZE).c_str());
            continue;
        }
        ++function_count;
        // When the function table is full the definition is counted but not kept.
        append_kivo_function(state, std::string(entry.name).c_str(), std::string(entry.code).c_str(), path,
                             {path, entry.number});
    }
    std::printf("✅ Module chargé avec succès! %zu fonctions importées.\n", function_count);
    ++state.module_count;
}
