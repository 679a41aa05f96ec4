#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "functions/functions.h"
#include "functions/modules.h"
#include "test_state.h"

namespace {

int occurrences(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}


const std::string too_deep = "ERREUR KIVO: Trop d'appels de fonctions imbriqués";

// A body that calls itself twice would run 2^64 times if each level only stopped
// its own walk; the limit must end the whole chain at once, every time.
TEST(CallDepth, BranchingRecursionStopsOnceAndTheLimitResets) {
    auto state = fresh_state();
    run_line(*state, "ki.fonction(kiv.r, 'kiv.r(); kiv.r()')");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string out = run_line(*state, "kiv.r()");
        EXPECT_EQ(occurrences(out, "🔄 Exécution de la fonction 'kiv.r'"), 64);
        EXPECT_EQ(occurrences(out, too_deep), 1);
        EXPECT_EQ(occurrences(out, "exécutée avec succès"), 0);
    }
}

TEST(CallDepth, MutualRecursionIsCaughtToo) {
    auto state = fresh_state();
    run_line(*state, "ki.fonction(kiv.ping, 'kiv.pong()')");
    run_line(*state, "ki.fonction(kiv.pong, 'kiv.ping()')");
    std::string out = run_line(*state, "kiv.ping()");
    EXPECT_EQ(occurrences(out, "🔄 Exécution de la fonction"), 64);
    EXPECT_EQ(occurrences(out, too_deep), 1);
}

// The call routing only runs names it found; a direct call of an unknown one runs nothing.
TEST(Execute, UnknownNameIsReported) {
    auto state = fresh_state();
    testing::internal::CaptureStdout();
    execute_kivo_function(*state, "kiv.absente", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\033[31mERREUR KIVO: Fonction Kivo non trouvée\033[0m\n");
}

// With the function table full, a module's definitions are counted but not kept.
TEST(Modules, DefinitionsPastTheFullTableAreCountedNotKept) {
    auto state = fresh_state();
    for (std::size_t i = 0; i + 1 < MAX_FUNCTIONS; ++i) append_kivo_function(*state, "kiv.rempli", "", "current", {});

    char path[] = "/tmp/kivo_module_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "ki.fonction(kiv.a, 'x')\nki.fonction(kiv.b, 'y')\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    testing::internal::CaptureStdout();
    load_kivo_module(*state, path);
    std::string out = testing::internal::GetCapturedStdout();
    unlink(path);

    EXPECT_NE(out.find("2 fonctions importées"), std::string::npos);
    EXPECT_TRUE(state->functions.full());
    EXPECT_GE(find_kivo_function(*state, "kiv.a"), 0);
    EXPECT_EQ(find_kivo_function(*state, "kiv.b"), -1);
    EXPECT_EQ(state->module_count, 1u);
}

}  // namespace
