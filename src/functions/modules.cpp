#include "functions/modules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/args.h"
#include "base/files.h"
#include "base/input.h"
#include "functions/functions.h"
#include "rules/line.h"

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
    // A cut path would name another file than the one written.
    if (!fits_or_report(path, MODULE_PATH_SIZE, "Chemin de module trop long")) return;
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
    // Definitions counted against the module's own limit, whether the function table takes them or not.
    std::size_t function_count = 0;

    // Whole lines, whatever their length: a piece of a long line is not something the
    // author wrote as a definition, and its code could be cut short.
    std::string text;
    // 64 bits: an endless stream of lines (a pipe) must not overflow the count.
    unsigned long long line_number = 0;
    while (read_input_line(file, text)) {
        ++line_number;
        // Bytes after a NUL are not part of the line's text.
        const char* raw = text.c_str();
        if (line_number == 1) raw += byte_order_mark_length(raw);
        ModuleLine read = read_module_line(raw, function_count, MAX_MODULE_FUNCTIONS, FUNCTION_NAME_SIZE);
        if (read.kind == ModuleLineKind::ignored) continue;
        if (read.kind != ModuleLineKind::definition) {
            kivo_error(ignored_module_line(line_number, read.kind, FUNCTION_NAME_SIZE).c_str());
            continue;
        }
        ++function_count;
        // When the function table is full the definition is counted but not kept.
        append_kivo_function(state, std::string(read.name).c_str(), std::string(read.code).c_str(), path,
                             {path, line_number});
    }
    std::printf("✅ Module chargé avec succès! %zu fonctions importées.\n", function_count);
    ++state.module_count;
    std::fclose(file);
}
