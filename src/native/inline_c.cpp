// Inline C: the snippet becomes the body of main() in a throwaway program that
// is compiled, run in the terminal and deleted.
#include "native/inline_c.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/args.h"
#include "native/packages.h"

namespace {

constexpr const char* SOURCE_FILE = "temp_kivo_c.c";
constexpr const char* PROGRAM_FILE = "temp_kivo_c";

// The diagnostics are not shown: only the outcome of the build counts.
bool compile_program() {
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* const argv[] = {"gcc", SOURCE_FILE, "-o", PROGRAM_FILE, "-lm", nullptr};
    int status = run_child_process(argv, null_fd);
    if (null_fd >= 0) close(null_fd);
    return status == 0;
}

}  // namespace

const char* extract_c_code(Statement& statement) {
    char* c_code = statement.state.c_code;
    char* snippet = statement.arguments();
    if (snippet == nullptr) return nullptr;
    strip_quotes_raw(snippet);
    if (!fits_or_report(snippet, C_CODE_SIZE, "Code C trop long")) return nullptr;
    copy_field(c_code, C_CODE_SIZE, snippet);
    return c_code;
}

void handle_execute_c(Statement& statement) {
    const char* code = extract_c_code(statement);
    if (code == nullptr) return;
    std::printf("⚡ EXÉCUTION CODE C KIVO ⚡\n");
    std::printf("Code C à exécuter: %s\n", code);

    std::FILE* source = std::fopen(SOURCE_FILE, "w");
    if (source == nullptr) return;
    std::fprintf(source, "#include <stdio.h>\n#include <stdlib.h>\n#include <math.h>\nint main() {\n");
    std::fprintf(source, "%s\n", code);
    std::fprintf(source, "return 0;\n}\n");
    std::fclose(source);

    if (!compile_program()) {
        std::printf("❌ Erreur de compilation du code C\n");
        unlink(SOURCE_FILE);
        return;
    }
    std::printf("🔨 Compilation réussie!\n");
    std::printf("📤 Sortie du programme:\n");
    const char* const argv[] = {"./temp_kivo_c", nullptr};
    run_child_process(argv, -1);
    unlink(PROGRAM_FILE);
    unlink(SOURCE_FILE);
    std::printf("✅ Code C exécuté avec succès!\n");
}
