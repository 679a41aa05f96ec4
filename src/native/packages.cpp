// C packages: a source file is built into a shared library with gcc, loaded
// into the interpreter, and its "kiv_package_" functions are called by name.
#include "native/packages.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/args.h"
#include "base/files.h"
#include "base/platform.h"
#include "native/private_dir.h"
#include "rules/loaders.h"

extern char** environ;

namespace {

constexpr const char* RULE = "════════════════════════════════════════";

long clock_number() {
    return clock_seconds() % 10000;
}

// gcc reads a leading '-' as an option and a leading '@' as a file of options;
// "./" in front leaves the same file but only a file.
std::string compiler_file_argument(const char* path) {
    if (path[0] == '-' || path[0] == '@') return std::string("./") + path;
    return path;
}

void print_compile_advice() {
    static const char* const advice[] = {
        "💡 CONSEILS POUR CORRIGER:",
        "   1. Vérifiez que toutes les fonctions commencent par 'kiv_package_'",
        "   2. Ajoutez #include <stdio.h> en début de fichier",
        "   3. Vérifiez la syntaxe C (points-virgules, accolades...)",
        "   4. Exemple de fonction valide:",
        "      void kiv_package_ma_fonction() {",
        "          printf(\"Hello from package!\\n\");",
        "      }",
    };
    for (const char* line : advice) std::printf("%s\n", line);
}

// Shows what the compiler wrote, in pieces of at most 255 bytes, then deletes it.
void show_compiler_errors(const char* error_file) {
    std::FILE* errors = std::fopen(error_file, "r");
    if (errors == nullptr) return;
    std::printf("📜 DÉTAILS DES ERREURS:\n");
    std::printf("%s\n", RULE);
    char error_line[256];
    while (std::fgets(error_line, sizeof error_line, errors) != nullptr) std::printf("   %s", error_line);
    std::printf("%s\n", RULE);
    std::fclose(errors);
    unlink(error_file);
}

}  // namespace

ChildOutcome run_child(const char* const argv[], int stderr_fd) {
    flush_output();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);

    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {}, old_quit {}, old_child {};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    // An inherited SIGCHLD ignore makes the kernel reap the child before waitpid sees it.
    struct sigaction default_child {};
    default_child.sa_handler = SIG_DFL;
    sigemptyset(&default_child.sa_mask);
    sigaction(SIGCHLD, &default_child, &old_child);

    ChildOutcome outcome{};
    outcome.exit_status = -1;
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    if (spawned != 0) {
        outcome.start_error = spawned;
    } else {
        int status = 0;
        pid_t waited;
        do {
            waited = waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited == child && WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
        if (waited == child && WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        // Ctrl-C at a terminal reached the child only: the statement stops too.
        if (outcome.signal == SIGINT) note_ctrl_c();
    }

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGCHLD, &old_child, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return outcome;
}

int run_child_process(const char* const argv[], int stderr_fd) {
    return run_child(argv, stderr_fd).exit_status;
}

void print_missing_compiler() {
    std::printf("❌ Compilateur C introuvable: installez gcc (par exemple: sudo apt-get install gcc)\n");
}

namespace {

// Builds `output_path` and reports, naming the library `shown_output`: 1 when the
// library exists, 0 when the compiler ran and failed, -1 when the source could not be read.
int build_package(const char* source_path, const char* shown_output, const char* output_path) {
    // Created exclusively under an unpredictable name, so nobody can plant a link there.
    char error_file[128];
    std::snprintf(error_file, sizeof error_file, "/tmp/kivo_compile_errors_%ld_XXXXXX.txt", clock_number());

    std::printf("🔨 COMPILATION PACKAGE C KIVO v5.0 🔨\n");
    std::printf("📂 Source: %s\n", source_path);
    std::printf("📦 Output: %s\n", shown_output);
    std::printf("🔧 Compilation avec optimisations...\n");

    std::FILE* source = open_regular_file(source_path);
    if (source == nullptr) {
        std::printf("❌ Impossible d'accéder au fichier source!\n");
        return -1;
    }
    char first_line[256];
    if (std::fgets(first_line, sizeof first_line, source) != nullptr) {
        std::printf("📄 Première ligne détectée: %.50s%s\n", first_line, std::strlen(first_line) > 50 ? "..." : "");
    }
    std::fclose(source);

    // Without a capture file the diagnostics go to the interpreter's own error stream.
    int error_fd = mkostemps(error_file, 4, O_CLOEXEC);
    std::string source_argument = compiler_file_argument(source_path);
    const char* const argv[] = {"gcc",  "-shared",       "-fPIC",  "-rdynamic", "-O2",
                                "-Wall", "-Wextra",      "-o",     output_path, source_argument.c_str(),
                                "-lm",  "-ldl",          "-lpthread", "-std=c99", nullptr};
    ChildOutcome build = run_child(argv, error_fd);
    if (error_fd >= 0) close(error_fd);
    if (interrupt_requested() == SIGINT) {
        if (error_fd >= 0) unlink(error_file);
        stop_if_interrupted();
    }

    if (build.start_error == ENOENT) {
        if (error_fd >= 0) unlink(error_file);
        print_missing_compiler();
        return 0;
    }
    if (build.exit_status == 0) {
        std::printf("✅ COMPILATION RÉUSSIE!\n");
        std::FILE* output_test = std::fopen(output_path, "r");
        if (output_test == nullptr) {
            std::printf("❌ Fichier de sortie non créé malgré compilation réussie\n");
            return 0;
        }
        std::fclose(output_test);
        std::printf("📦 Bibliothèque partagée créée avec succès!\n");
        std::printf("🚀 Package C prêt pour Kivo!\n");
        std::printf("💡 Fonctions accessibles via kiv.package.*\n");
        if (error_fd >= 0) unlink(error_file);
        return 1;
    }

    std::printf("❌ ERREUR DE COMPILATION!\n");
    std::printf("🔍 Analyse des erreurs...\n");
    if (error_fd >= 0) show_compiler_errors(error_file);
    print_compile_advice();
    return 0;
}

void print_build_failed() {
    std::printf("❌ COMPILATION ÉCHOUÉE!\n");
    std::printf("🔍 Solutions possibles:\n");
    std::printf("   1. Vérifiez la syntaxe C\n");
    std::printf("   2. Assurez-vous que les fonctions commencent par 'kiv_package_'\n");
    std::printf("   3. Incluez les en-têtes nécessaires (#include <stdio.h>)\n");
}

// The loader's last error, or `otherwise`. The loader names the file it was given;
// the library is reported under its public name.
std::string loader_reason(const std::string& built, const char* so_path, const char* otherwise) {
    const char* reason = dlerror();
    std::string text = reason != nullptr ? reason : otherwise;
    if (text.compare(0, built.size(), built) == 0) text.replace(0, built.size(), so_path);
    return text;
}

// A package loaded from a folder its user cannot write, typically an installed example
// run where it lies: say, on standard error, how to make a copy that can build.
void advise_writable_copy() {
    std::fflush(stdout);
    // The examples installed with this program (<prefix>/bin/kivo, <prefix>/share/doc/kivo/examples).
    std::string examples = beside_program("../share/doc/kivo/examples");
    if (examples.empty()) {
        kivo_notice("ce dossier n'est pas modifiable : copiez le script et ses fichiers dans un dossier à vous, "
                    "puis lancez-le depuis ce dossier");
    } else {
        kivo_notice("ce dossier n'est pas modifiable : pour les exemples installés, travaillez sur une copie : "
                    "mkdir -p ~/kivo && cp -r %s ~/kivo/ && cd ~/kivo, puis relancez le script depuis ce dossier "
                    "(kivo examples/...)",
                    examples.c_str());
    }
}

}  // namespace

int compile_c_package(const char* source_path, const char* output_path) {
    return build_package(source_path, output_path, output_path) == 1 ? 1 : 0;
}

void load_kivo_package(State& state, const char* path) {
    std::printf("🔧 CHARGEMENT PACKAGE C KIVO SIMPLIFIÉ 🔧\n");
    std::printf("📂 Fichier source: %s\n", path);

    bool not_regular = false;
    std::FILE* probe = open_regular_file(path, &not_regular);
    if (probe == nullptr) {
        int error = errno;
        if (not_regular) {
            // A directory, a FIFO or a device: refused before anything reads it.
            std::printf("❌ Fichier source invalide (pas un fichier ordinaire): %s\n", path);
        } else if (error == ENOENT || error == ENOTDIR) {
            std::printf("❌ Fichier source introuvable: %s\n", path);
        } else {
            // It may well exist: no right to read it, too many files open...
            std::printf("❌ Impossible d'ouvrir le fichier source %s: %s\n", path, std::strerror(error));
        }
        std::printf("💡 Conseil: Vérifiez le nom et l'emplacement du fichier\n");
        return;
    }
    std::fclose(probe);

    if (state.packages.full()) {
        std::printf("❌ Limite de packages atteinte (%zu max)\n", MAX_PACKAGES);
        return;
    }
    if (!fits_or_report(path, PACKAGE_PATH_SIZE, "Chemin du fichier source trop long")) return;

    char so_path[PACKAGE_PATH_SIZE];
    std::snprintf(so_path, sizeof so_path, "./kivo_pkg_%zu_%ld.so", state.packages.size(), clock_number());
    std::printf("🔨 Compilation en cours...\n");
    // The library is built and loaded under a name nobody else can know, then moved to
    // its public name: another interpreter building in the same second, or a link
    // planted at that name, can neither hand us its code nor receive ours. The private
    // directory sits in the working directory so that the move is a rename, which
    // replaces whatever is at the name instead of writing through it.
    PrivateDir build(".kivo_build_", ".");
    if (!build.made()) {
        int error = errno;
        // Nothing was compiled: the advice about C would mislead.
        std::printf("❌ Impossible de créer un dossier de compilation: %s\n", std::strerror(error));
        std::printf("💡 Conseil: chargez le package depuis un dossier où vous pouvez écrire\n");
        if (error == EACCES || error == EROFS || error == EPERM) advise_writable_copy();
        return;
    }
    std::string built = build.file(so_path + 2);
    // Only a compiler run that failed calls for the advice about C.
    int built_status = build_package(path, so_path, built.c_str());
    if (built_status != 1) {
        if (built_status == 0) print_build_failed();
        return;
    }

    std::printf("📦 Chargement de la bibliothèque...\n");
    void* handle = dlopen(built.c_str(), RTLD_NOW | RTLD_GLOBAL);
    std::string reason = handle == nullptr ? loader_reason(built, so_path, "erreur inconnue") : std::string();
    struct stat placed {};
    bool is_placed = lstat(built.c_str(), &placed) == 0 && rename(built.c_str(), so_path) == 0;
    if (!is_placed) {
        std::printf("❌ Impossible de placer la bibliothèque %s: %s\n", so_path, std::strerror(errno));
    }
    if (handle == nullptr) {
        std::printf("❌ Erreur de chargement dynamique:\n");
        std::printf("   %s\n", reason.c_str());
        std::printf("🔧 Le package a été compilé mais ne peut pas être chargé\n");
        return;
    }

    KivoPackage* slot = state.packages.append();
    if (slot == nullptr) {  // a full table was refused above
        dlclose(handle);
        return;
    }
    KivoPackage& package = *slot;
    copy_field(package.so_path, sizeof package.so_path, so_path);
    package.handle = handle;
    package.placed = is_placed;
    package.placed_device = placed.st_dev;
    package.placed_inode = placed.st_ino;

    std::printf("🔍 Détection automatique des fonctions...\n");
    // The source as it is now, scanned as the checker scans it; unreadable, it declares nothing.
    std::optional<std::string> source = read_whole_file(path);
    std::vector<std::string_view> detected;
    if (source) {
        for (const PackageEntry& entry : read_package(*source, MAX_PACKAGE_FUNCTIONS, PACKAGE_NAME_SIZE)) {
            if (entry.kind != PackageEntryKind::function) continue;
            detected.push_back(entry.name);
            std::printf("🔍 Fonction détectée: %.*s\n", static_cast<int>(entry.name.size()), entry.name.data());
        }
    }
    int detected_count = static_cast<int>(detected.size());
    int loaded_count = 0;
    if (detected.empty()) {
        std::printf("⚠️ Aucune fonction détectée!\n");
        std::printf("💡 Les fonctions doivent commencer par 'kiv_package_'\n");
        std::printf("   Exemple: void kiv_package_ma_fonction() { ... }\n");
    }
    for (std::string_view view : detected) {
        const std::string name(view);
        dlerror();
        // An earlier package already answers to this name, and calls go to the first
        // one found: a second "✅" would promise a function that never runs.
        if (find_package_function(state, name.c_str()) != nullptr) {
            std::printf("⚠️ Fonction '%s' déjà chargée par un autre package: kiv.package.%s() appelle toujours "
                        "celle-là\n",
                        name.c_str(), name.c_str() + PACKAGE_FUNCTION_PREFIX.size());
            continue;
        }
        void* symbol = dlsym(handle, name.c_str());
        if (symbol == nullptr) {
            std::printf("⚠️ Fonction '%s' trouvée mais non chargeable: %s\n", name.c_str(),
                        loader_reason(built, so_path, "adresse nulle").c_str());
            continue;
        }
        copy_field(package.function_names[loaded_count], PACKAGE_NAME_SIZE, name.c_str());
        // Called through void (*)() whatever the package declared it to return (void,
        // int, double or char*): the result is dropped, and on the x86-64 and AArch64
        // C ABIs a caller that ignores the return register calls such a function safely.
        package.functions[loaded_count] = reinterpret_cast<PackageFunction>(symbol);
        std::printf("✅ Fonction chargée: %s\n", name.c_str());
        ++loaded_count;
    }
    package.function_count = loaded_count;

    std::printf("🎉 PACKAGE C CHARGÉ AVEC SUCCÈS!\n");
    std::printf("📊 Statistiques:\n");
    std::printf("   - Fonctions détectées: %d\n", detected_count);
    std::printf("   - Fonctions chargées: %d\n", loaded_count);
    std::printf("💡 Utilisez: kiv.package.nom_fonction()\n");
    std::printf("🚀 Package prêt à l'emploi!\n");
}

void handle_package_charge(Statement& statement) {
    char* path = statement.arguments();
    if (path == nullptr) return;
    load_kivo_package(statement.state, strip_quotes_trimmed(path));
}

const PackageFunction* find_package_function(const State& state, const char* name) {
    for (const KivoPackage& package : state.packages) {
        for (int f = 0; f < package.function_count; ++f) {
            if (std::strcmp(package.function_names[f], name) == 0) return &package.functions[f];
        }
    }
    return nullptr;
}

void call_package_function(const State& state, const char* function_name, const char*) {
    const PackageFunction* slot = find_package_function(state, function_name);
    if (slot == nullptr) {
        std::printf("❌ Fonction de package non trouvée: %s\n", function_name);
        std::printf("🔍 Fonctions disponibles:\n");
        print_package_function_names(state, "   ");
        return;
    }
    std::printf("🔄 Exécution de la fonction C: %s\n", function_name);
    PackageFunction function = *slot;
    if (function == nullptr) {
        std::printf("❌ Fonction invalide dans le package\n");
        return;
    }
    // Native code may write to the descriptor directly: what we printed goes first.
    flush_output();
    function();
    std::printf("✅ Fonction C exécutée avec succès!\n");
}

void print_package_function_names(const State& state, const char* indent) {
    for (const KivoPackage& package : state.packages) {
        for (int f = 0; f < package.function_count; ++f) std::printf("%s- %s\n", indent, package.function_names[f]);
    }
}

void cleanup_packages(State& state) {
    for (KivoPackage& package : state.packages) {
        if (package.handle == nullptr) continue;
        dlclose(package.handle);
        package.handle = nullptr;
        // Only the file we put there: it may have been replaced since.
        struct stat now {};
        if (package.placed && lstat(package.so_path, &now) == 0 && now.st_dev == package.placed_device &&
            now.st_ino == package.placed_inode) {
            unlink(package.so_path);
        }
    }
}
