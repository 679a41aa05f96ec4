// C packages: the compiler's arguments and capture file (through a stand-in
// compiler whose behaviour is known), real compiler failures, whose wording
// belongs to gcc, and the package table with its limits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "native/packages.h"
#include "test_state.h"

namespace {

namespace fs = std::filesystem;

// The expected messages are written out in full and joined by the tests, so a change of wording,
// spacing or order in the output shows up as a failure.
const std::string RULE = "════════════════════════════════════════\n";
const std::string ADVICE =
    "💡 CONSEILS POUR CORRIGER:\n"
    "   1. Vérifiez que toutes les fonctions commencent par 'kiv_package_'\n"
    "   2. Ajoutez #include <stdio.h> en début de fichier\n"
    "   3. Vérifiez la syntaxe C (points-virgules, accolades...)\n"
    "   4. Exemple de fonction valide:\n"
    "      void kiv_package_ma_fonction() {\n"
    "          printf(\"Hello from package!\\n\");\n"
    "      }\n";
const std::string MISSING_COMPILER =
    "❌ Compilateur C introuvable: installez gcc (par exemple: sudo apt-get install gcc)\n";
// Printed by load_kivo_package after a failed build, following the ADVICE that compile_c_package
// has already shown; a direct call to compile_c_package ends at ADVICE.
const std::string BUILD_FAILED =
    "❌ COMPILATION ÉCHOUÉE!\n"
    "🔍 Solutions possibles:\n"
    "   1. Vérifiez la syntaxe C\n"
    "   2. Assurez-vous que les fonctions commencent par 'kiv_package_'\n"
    "   3. Incluez les en-têtes nécessaires (#include <stdio.h>)\n";

// Records its arguments and where its standard error goes, writes
// FAKE_GCC_STDERR there and exits with FAKE_GCC_STATUS.
const char* const FAKE_COMPILER = R"(#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
int main(int argc, char** argv) {
    FILE* log = fopen(getenv("FAKE_GCC_LOG"), "w");
    for (int i = 0; i < argc; ++i) fprintf(log, "%s\n", argv[i]);
    char target[4096];
    ssize_t n = readlink("/proc/self/fd/2", target, sizeof target - 1);
    target[n < 0 ? 0 : n] = 0;
    struct stat st;
    fstat(2, &st);
    fprintf(log, "%s\n%o\n", target, (unsigned)(st.st_mode & 0777));
    fclose(log);
    const char* text = getenv("FAKE_GCC_STDERR");
    if (text) fputs(text, stderr);
    const char* status = getenv("FAKE_GCC_STATUS");
    return status ? atoi(status) : 0;
}
)";

void write_text(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next line hands it to a compiler.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The opening that compile_c_package prints before it looks at the source, which is why it is
// expected even for a file that does not exist.
std::string header(const std::string& source, const std::string& output) {
    return "🔨 COMPILATION PACKAGE C KIVO v5.0 🔨\n📂 Source: " + source + "\n📦 Output: " + output +
           "\n🔧 Compilation avec optimisations...\n";
}

// Each test works in its own directory, which it leaves with the process's
// working directory and PATH as they were.
class NativeTest : public testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so the package table starts
    // afresh every time.
    std::unique_ptr<State> state = fresh_state();
    void SetUp() override {
        old_cwd_ = fs::current_path();
        const char* path = std::getenv("PATH");
        // getenv returns null for an unset variable, and a std::string cannot be built from null.
        old_path_ = path != nullptr ? path : "";
        char dir_template[] = "/tmp/kivo_native_test_XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        // The tests use relative names such as pkg.c and ./sortie.so, which land in this directory
        // from here on.
        fs::current_path(dir_);
    }

    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        // use_fake_compiler sets this variable only when it is given diagnostics, so a value left
        // behind would reach a later test that passes null. The log path and status are set on
        // every call and need no clearing.
        unsetenv("FAKE_GCC_STDERR");
        // The process leaves the directory before it is deleted.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    // Puts a stand-in "gcc" first on PATH.
    void use_fake_compiler(int status, const char* diagnostics) {
        fs::create_directory(dir_ / "bin");
        write_text(dir_ / "fake_gcc.c", FAKE_COMPILER);
        std::string output = (dir_ / "bin" / "gcc").string();
        // This is the real gcc, found through the PATH still in force, so the build has to come
        // before PATH is replaced below.
        const char* const argv[] = {"gcc", "fake_gcc.c", "-o", output.c_str(), nullptr};
        testing::internal::CaptureStdout();
        ASSERT_EQ(run_child_process(argv, -1), 0);
        testing::internal::GetCapturedStdout();
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        setenv("FAKE_GCC_LOG", (dir_ / "gcc.log").c_str(), 1);
        setenv("FAKE_GCC_STATUS", std::to_string(status).c_str(), 1);
        if (diagnostics != nullptr) setenv("FAKE_GCC_STDERR", diagnostics, 1);
    }

    fs::path dir_;

private:
    fs::path old_cwd_;
    std::string old_path_;
};

TEST_F(NativeTest, CompilerArgumentsAndPrivateCaptureFile) {
    use_fake_compiler(1, "premiere erreur\n");
    std::string absolute = (dir_ / "abs.c").string();
    struct Case {
        std::string source;
        std::string passed;  // a leading '-' or '@' would be an option to gcc
    } cases[] = {
        {"pkg.c", "pkg.c"},
        {"-pkg.c", "./-pkg.c"},
        {"@pkg.c", "./@pkg.c"},
        {"-", "./-"},
        {absolute, absolute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The source must exist, otherwise compile_c_package stops before starting a compiler and
        // there is no log to read.
        write_text(c.source, "int x;\n");
        testing::internal::CaptureStdout();
        // The return value is 0 although the compiler failed: the outcome is told in the printed
        // text, not in this result.
        EXPECT_EQ(compile_c_package(c.source.c_str(), "./sortie.so"), 0);
        testing::internal::GetCapturedStdout();

        std::vector<std::string> log = read_lines(dir_ / "gcc.log");
        std::vector<std::string> expected = {"gcc", "-shared", "-fPIC", "-rdynamic", "-O2",
                                             "-Wall", "-Wextra", "-o", "./sortie.so", c.passed,
                                             "-lm", "-ldl", "-lpthread", "-std=c99"};
        // The log holds the 14 arguments, then the path behind standard error, then its permission
        // bits, so 16 lines. This check also keeps the indexing below in range.
        ASSERT_EQ(log.size(), expected.size() + 2);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
        const std::string& capture = log[expected.size()];
        // rfind with position 0 can match only at the start, so a result of 0 means the path
        // begins with this prefix.
        EXPECT_EQ(capture.rfind("/tmp/kivo_compile_errors_", 0), 0u) << capture;
        EXPECT_EQ(capture.substr(capture.size() - 4), ".txt");
        // An unpredictable part after the clock number, created for us alone.
        EXPECT_NE(capture.find('_', std::string("/tmp/kivo_compile_errors_").size()), std::string::npos) << capture;
        // Octal permission bits: the owner may read and write, and nobody else has access.
        EXPECT_EQ(log[expected.size() + 1], "600");
        EXPECT_FALSE(fs::exists(capture)) << "the capture file is deleted once shown";
    }
}

TEST_F(NativeTest, FailedBuildShowsDiagnosticsInPieces) {
    // The 300 characters come out as a piece of 255 and a piece of 45. Each piece gets the
    // three-space indent, and no newline is added between them, as the expected text below shows.
    std::string long_line(300, 'x');
    std::string diagnostics = "première erreur\n" + long_line + "\n";
    use_fake_compiler(1, diagnostics.c_str());
    write_text("pkg.c", "int x;\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_c_package("pkg.c", "./sortie.so"), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, header("pkg.c", "./sortie.so") + "📄 Première ligne détectée: int x;\n\n" +
                           "❌ ERREUR DE COMPILATION!\n🔍 Analyse des erreurs...\n📜 DÉTAILS DES ERREURS:\n" + RULE +
                           "   première erreur\n   " + std::string(255, 'x') + "   " + std::string(45, 'x') + "\n" +
                           RULE + ADVICE);
}

// Without gcc there is nothing to diagnose: the user is told what to install.
TEST_F(NativeTest, MissingCompilerSaysWhatToInstall) {
    fs::create_directory(dir_ / "empty");
    // PATH points to an empty folder, so the search for gcc finds nothing whatever is installed on
    // the machine.
    setenv("PATH", (dir_ / "empty").c_str(), 1);
    write_text("pkg.c", "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_c_package("pkg.c", "./sortie.so"), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    // An empty source has no first line to show.
    EXPECT_EQ(printed, header("pkg.c", "./sortie.so") + MISSING_COMPILER);

    // The command that runs C code directly meets the same missing compiler and must give the same
    // advice after its own opening.
    EXPECT_EQ(run_line(*state, "ki.execute.c(return 1;)"),
              "⚡ EXÉCUTION CODE C KIVO ⚡\nCode C à exécuter: return 1;\n" + MISSING_COMPILER);
}

TEST_F(NativeTest, SuccessWithoutLibraryKeepsCaptureFile) {
    use_fake_compiler(0, nullptr);
    write_text("pkg.c", "int x;\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_c_package("pkg.c", "./jamais.so"), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, header("pkg.c", "./jamais.so") + "📄 Première ligne détectée: int x;\n\n" +
                           "✅ COMPILATION RÉUSSIE!\n❌ Fichier de sortie non créé malgré compilation réussie\n");
    std::vector<std::string> log = read_lines(dir_ / "gcc.log");
    ASSERT_GE(log.size(), 2u);
    // The capture path is the line before last in the log, as the permission bits come after it.
    const std::string& capture = log[log.size() - 2];
    EXPECT_TRUE(fs::exists(capture));
    // This file lies in /tmp, outside the test's directory, so TearDown would not remove it.
    fs::remove(capture);
}

TEST_F(NativeTest, SourceUnreadableByTheBuild) {
    use_fake_compiler(0, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_c_package("absent.c", "./sortie.so"), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, header("absent.c", "./sortie.so") + "❌ Impossible d'accéder au fichier source!\n");
    EXPECT_FALSE(fs::exists(dir_ / "gcc.log")) << "no compiler started";
}

TEST_F(NativeTest, LoadReportsFailedBuildAndKeepsTheSlot) {
    use_fake_compiler(1, "erreur\n");
    write_text("pkg.c", "int x;\n");
    // The number of packages already loaded is also the number in the name of the next library, as
    // in ./kivo_pkg_0_ for an empty table.
    int count = static_cast<int>(state->packages.size());
    testing::internal::CaptureStdout();
    load_kivo_package(*state, "pkg.c");
    std::string printed = testing::internal::GetCapturedStdout();
    std::string start = "🔧 CHARGEMENT PACKAGE C KIVO SIMPLIFIÉ 🔧\n📂 Fichier source: pkg.c\n🔨 Compilation en cours...\n";
    // Only the start, the numbered prefix and the end are compared, because the rest of the
    // library name is not known in advance.
    EXPECT_EQ(printed.substr(0, start.size()), start);
    EXPECT_NE(printed.find("📦 Output: ./kivo_pkg_" + std::to_string(count) + "_"), std::string::npos);
    std::string tail = RULE + "   erreur\n" + RULE + ADVICE + BUILD_FAILED;
    ASSERT_GE(printed.size(), tail.size());
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
    // The size is unchanged, so the failed load used up no place and the next load gets the same
    // number.
    EXPECT_EQ(static_cast<int>(state->packages.size()), count);
}

// The compiler's own words are its own: only the frame around them is checked.
TEST_F(NativeTest, RealCompilerDiagnosticsAreFramed) {
    // The missing semicolon after return 1 is a syntax error, so gcc is sure to refuse this
    // source.
    write_text("casse.c", "void kiv_package_x(void) { return 1 }\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_c_package("casse.c", "./casse.so"), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    std::string opening = "❌ ERREUR DE COMPILATION!\n🔍 Analyse des erreurs...\n📜 DÉTAILS DES ERREURS:\n" + RULE;
    std::size_t details = printed.find(opening);
    ASSERT_NE(details, std::string::npos) << printed;
    details += opening.size();
    std::string closing = RULE + ADVICE;
    // Without this check, a text too short to hold both parts would make the unsigned subtraction
    // for body wrap round to a huge length.
    ASSERT_GE(printed.size(), details + closing.size());
    EXPECT_EQ(printed.substr(printed.size() - closing.size()), closing);
    std::string body = printed.substr(details, printed.size() - closing.size() - details);
    // gcc names the source file in its messages, which shows that its real output was captured and
    // not just an empty frame printed.
    EXPECT_NE(body.find("casse.c"), std::string::npos) << body;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("   ", 0), 0u) << line;
    EXPECT_FALSE(fs::exists("casse.so"));
}

// An interpreter started with SIGCHLD ignored (an inherited disposition) could not
// wait for its children, and neither could gcc for its own: every build "failed".
TEST_F(NativeTest, ChildrenAreWaitedForEvenWithSigchldIgnored) {
    struct sigaction ignore {}, previous {};
    // While SIGCHLD is ignored the system discards the exit status of finished children, so
    // waiting for one fails instead of giving its result.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
    write_text("p.c", "int main(void) { return 0; }\n");
    const char* const build[] = {"gcc", "p.c", "-o", "p", nullptr};
    // A command that exits with 1 shows that the true status comes back, and not a success assumed
    // for every child.
    const char* const fails[] = {"false", nullptr};
    testing::internal::CaptureStdout();
    int built = run_child_process(build, -1);
    int failed = run_child_process(fails, -1);
    testing::internal::GetCapturedStdout();
    struct sigaction after {};
    // One call does two things: it reads the disposition left by run_child_process into after, and
    // puts back the one the test started with. The checks come later, so the rest of the program
    // is already restored.
    sigaction(SIGCHLD, &previous, &after);
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(fs::exists("p"));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the caller's disposition is given back";
}

// One long scenario on a single table: a refused path, a first package, calls by name, a second
// package, filling up to the limit, then cleaning up. The order matters, since each step relies on
// the packages loaded before it.
TEST_F(NativeTest, PackageTableLimitsAndCalls) {
    ASSERT_EQ(static_cast<int>(state->packages.size()), 0);
    write_text("une.c", "#include <stdio.h>\nvoid kiv_package_un(void) { printf(\"un\\n\"); }\n");
    std::string start = "🔧 CHARGEMENT PACKAGE C KIVO SIMPLIFIÉ 🔧\n📂 Fichier source: ";

    // Paths that do not fit the 500-byte field are refused, not cut.
    std::string too_long;
    // 248 times two bytes is 496, and the five of une.c make 501. Each ./ leaves the path pointing
    // at the same file, so length is the only reason to refuse it.
    for (int i = 0; i < 248; ++i) too_long += "./";
    too_long += "une.c";  // 501 bytes
    testing::internal::CaptureStdout();
    load_kivo_package(*state, too_long.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              start + too_long + "\n\033[31mERREUR KIVO: Chemin du fichier source trop long (499 caractères au maximum)\033[0m\n");
    EXPECT_EQ(static_cast<int>(state->packages.size()), 0);

    // Dropping one ./ gives the longest path accepted: 499 characters and the terminating zero
    // fill the 500-byte field.
    std::string longest = too_long.substr(2);  // 499 bytes
    testing::internal::CaptureStdout();
    load_kivo_package(*state, longest.c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<int>(state->packages.size()), 1) << printed;
    EXPECT_NE(find_package_function(*state, "kiv_package_un"), nullptr);
    // A name cut short by one letter finds nothing, so the whole name is compared and not just a
    // prefix.
    EXPECT_EQ(find_package_function(*state, "kiv_package_u"), nullptr);

    testing::internal::CaptureStdout();
    // The C function takes no parameters; arguments written in the call do not stop it from
    // running.
    call_package_function(*state, "kiv_package_un", "1, 2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "🔄 Exécution de la fonction C: kiv_package_un\nun\n✅ Fonction C exécutée avec succès!\n");

    testing::internal::CaptureStdout();
    call_package_function(*state, "kiv_package_deux", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "❌ Fonction de package non trouvée: kiv_package_deux\n🔍 Fonctions disponibles:\n   - kiv_package_un\n");

    // With its pointer emptied, the function is still found by name, so the call must report an
    // invalid function instead of jumping to null. The saved pointer is put back afterwards for
    // the rest of the scenario.
    PackageFunction saved = state->packages[0].functions[0];
    state->packages[0].functions[0] = nullptr;
    testing::internal::CaptureStdout();
    call_package_function(*state, "kiv_package_un", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "🔄 Exécution de la fonction C: kiv_package_un\n❌ Fonction invalide dans le package\n");
    state->packages[0].functions[0] = saved;

    // A function of a later package is called by its name, not the first package's.
    write_text("deux.c", "#include <stdio.h>\nvoid kiv_package_deux(void) { printf(\"deux\\n\"); }\n");
    testing::internal::CaptureStdout();
    load_kivo_package(*state, "deux.c");
    call_package_function(*state, "kiv_package_deux", "");
    printed = testing::internal::GetCapturedStdout();
    // The output also holds the text of the build, so the call is searched for inside it rather
    // than compared as a whole.
    EXPECT_NE(printed.find("🔄 Exécution de la fonction C: kiv_package_deux\ndeux\n✅"), std::string::npos) << printed;

    testing::internal::CaptureStdout();
    while (!state->packages.full()) {
        int before = static_cast<int>(state->packages.size());
        load_kivo_package(*state, "une.c");
        // A load that adds nothing would leave the table short of full for ever, so the loop gives
        // up and the size check below reports it.
        if (static_cast<int>(state->packages.size()) == before) break;
    }
    printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<int>(state->packages.size()), 20) << printed;

    // The existence test comes before the limit.
    testing::internal::CaptureStdout();
    load_kivo_package(*state, "une.c");
    // The table is full for both loads, yet the absent file gets the message about a missing
    // source, not the one about the limit.
    load_kivo_package(*state, "absente.c");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              start + "une.c\n❌ Limite de packages atteinte (20 max)\n" + start +
                  "absente.c\n❌ Fichier source introuvable: absente.c\n"
                  "💡 Conseil: Vérifiez le nom et l'emplacement du fichier\n");
    EXPECT_EQ(static_cast<int>(state->packages.size()), 20);

    int libraries = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("kivo_pkg_", 0) == 0) ++libraries;
        // Numbers start at 0, so 20 would belong to a twenty-first library, the one that the
        // refused load must not build.
        EXPECT_NE(name.rfind("kivo_pkg_20_", 0), 0u) << "nothing is built past the limit";
    }
    EXPECT_EQ(libraries, 20);

    // Cleaning up also deletes the library files from the working directory, as the loop below
    // checks; the second call must cope with an empty table.
    cleanup_packages(*state);
    cleanup_packages(*state);  // nothing left to close
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind("kivo_pkg_", 0), 0u) << entry.path();
}

}  // namespace
