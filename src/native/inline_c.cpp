// Inline C: the snippet becomes the body of main() in a throwaway program that
// is compiled in a private directory, run in the terminal and deleted.
#include "native/inline_c.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/args.h"
#include "base/platform.h"
#include "native/packages.h"
#include "native/private_dir.h"

namespace {

// Both files live in a private directory: fixed names in the working directory let two
// interpreters run each other's programs, and let a planted link redirect the writes.
constexpr const char* SOURCE_FILE = "temp_kivo_c.c";
constexpr const char* PROGRAM_FILE = "temp_kivo_c";

bool write_program(const std::string& path, const char* code) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::FILE* source = fdopen(fd, "w");
    if (source == nullptr) {
        close(fd);
        return false;
    }
    std::fprintf(source, "#include <stdio.h>\n#include <stdlib.h>\n#include <math.h>\nint main() {\n");
    std::fprintf(source, "%s\n", code);
    std::fprintf(source, "return 0;\n}\n");
    bool written = std::ferror(source) == 0;
    return std::fclose(source) == 0 && written;
}

// The diagnostics are not shown: only the outcome of the build counts.
ChildOutcome compile_program(const std::string& source, const std::string& program) {
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* const argv[] = {"gcc", source.c_str(), "-o", program.c_str(), "-lm", nullptr};
    ChildOutcome outcome = run_child(argv, null_fd);
    if (null_fd >= 0) close(null_fd);
    return outcome;
}

void report_run(const ChildOutcome& run) {
    if (run.start_error != 0) {
        std::printf("❌ Impossible de lancer le programme C: %s\n", std::strerror(run.start_error));
    } else if (run.signal != 0) {
        const char* name = sigabbrev_np(run.signal);
        std::printf("❌ Programme C arrêté par le signal SIG%s (%d)\n", name != nullptr ? name : "?", run.signal);
    } else if (run.exit_status != 0) {
        std::printf("❌ Programme C terminé avec le code de sortie %d\n", run.exit_status);
    } else {
        std::printf("✅ Code C exécuté avec succès!\n");
    }
}

}  // namespace

const char* extract_c_code(Statement& statement) {
    char* c_code = statement.state.c_code;
    char* snippet = statement.arguments();
    if (snippet == nullptr) return nullptr;
    strip_quotes_raw(snippet);
    if (!statement.fits(0, snippet)) return nullptr;
    copy_field(c_code, C_CODE_SIZE, snippet);
    return c_code;
}

void handle_execute_c(Statement& statement) {
    const char* code = extract_c_code(statement);
    if (code == nullptr) return;
    std::printf("⚡ EXÉCUTION CODE C KIVO ⚡\n");
    std::printf("Code C à exécuter: %s\n", code);

    PrivateDir dir("kivo_c_");
    if (!dir.made()) {
        std::printf("❌ Impossible de créer un dossier temporaire: %s\n", std::strerror(errno));
        return;
    }
    std::string source = dir.file(SOURCE_FILE);
    std::string program = dir.file(PROGRAM_FILE);
    if (!write_program(source, code)) {
        std::printf("❌ Impossible d'écrire le programme C: %s\n", std::strerror(errno));
        return;
    }
    ChildOutcome build = compile_program(source, program);
    // Ctrl-C at a terminal: the statement stops here; the directory goes with it.
    stop_if_interrupted();
    if (build.start_error == ENOENT) {
        print_missing_compiler();
        return;
    }
    if (build.exit_status != 0) {
        std::printf("❌ Erreur de compilation du code C\n");
        return;
    }
    std::printf("🔨 Compilation réussie!\n");
    std::printf("📤 Sortie du programme:\n");
    // Run from the working directory, with the interpreter's input, as if typed there.
    const char* const argv[] = {program.c_str(), nullptr};
    ChildOutcome run = run_child(argv, -1);
    stop_if_interrupted();
    report_run(run);
}
