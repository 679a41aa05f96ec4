#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/dispatcher.h"
#include "functions/functions.h"
#include "functions/modules.h"

namespace {

int occurrences(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

std::string run(const char* statement) {
    char line[1000];
    std::snprintf(line, sizeof line, "%s", statement);
    testing::internal::CaptureStdout();
    interpret_line(line);
    return testing::internal::GetCapturedStdout();
}

const std::string too_deep = "ERREUR KIVO: Trop d'appels de fonctions imbriqués";

// A body that calls itself twice would run 2^64 times if each level only stopped
// its own walk; the limit must end the whole chain at once, every time.
TEST(CallDepth, BranchingRecursionStopsOnceAndTheLimitResets) {
    kivo_function_count = 0;
    run("ki.fonction(kiv.r, 'kiv.r(); kiv.r()')");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string out = run("kiv.r()");
        EXPECT_EQ(occurrences(out, "🔄 Exécution de la fonction 'kiv.r'"), 64);
        EXPECT_EQ(occurrences(out, too_deep), 1);
        EXPECT_EQ(occurrences(out, "exécutée avec succès"), 0);
    }
}

TEST(CallDepth, MutualRecursionIsCaughtToo) {
    kivo_function_count = 0;
    run("ki.fonction(kiv.ping, 'kiv.pong()')");
    run("ki.fonction(kiv.pong, 'kiv.ping()')");
    std::string out = run("kiv.ping()");
    EXPECT_EQ(occurrences(out, "🔄 Exécution de la fonction"), 64);
    EXPECT_EQ(occurrences(out, too_deep), 1);
}

// The call routing only runs names it found; a direct call of an unknown one runs nothing.
TEST(Execute, UnknownNameIsReported) {
    kivo_function_count = 0;
    testing::internal::CaptureStdout();
    execute_kivo_function("kiv.absente", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\033[31mERREUR KIVO: Fonction Kivo non trouvée\033[0m\n");
}

// With the global table full, a module's definitions live only in its record.
TEST(Modules, RecordKeepsWhatTheFullGlobalTableCannotHold) {
    kivo_function_count = 0;
    kivo_module_count = 0;
    for (int i = 0; i < MAX_FUNCTIONS - 1; ++i) append_kivo_function("kiv.rempli", "", "current");

    char path[] = "/tmp/kivo_module_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "ki.fonction(kiv.a, 'x')\nki.fonction(kiv.b, 'y')\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    testing::internal::CaptureStdout();
    load_kivo_module(path);
    std::string out = testing::internal::GetCapturedStdout();
    unlink(path);

    EXPECT_NE(out.find("2 fonctions importées"), std::string::npos);
    EXPECT_EQ(kivo_function_count, MAX_FUNCTIONS);
    EXPECT_GE(find_kivo_function("kiv.a"), 0);
    EXPECT_EQ(find_kivo_function("kiv.b"), -1);
    ASSERT_EQ(kivo_module_count, 1);
    const KivoModule& module = kivo_modules[0];
    EXPECT_EQ(module.loaded, 1);
    EXPECT_STREQ(module.path, path);
    ASSERT_EQ(module.function_count, 2);
    EXPECT_STREQ(module.functions[1].name, "kiv.b");
    EXPECT_STREQ(module.functions[1].code, "y");
    EXPECT_STREQ(module.functions[1].filename, path);
}

}  // namespace
