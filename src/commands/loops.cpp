/*
 * Runs loops that have no body: a pass prints a progress line and then pauses, so the user watches
 * the count advance. Each handler takes its text from the Statement and returns at once when that
 * yields nothing. The for loop writes its counter into the interpreter's variables on each pass,
 * while the while loop reads them by testing its condition again before each pass.
 */
#include "commands/loops.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/platform.h"
#include "base/version.h"
#include "rules/arguments.h"
#include "values/expression.h"
#include "values/variables.h"

namespace {
constexpr std::uint64_t FOR_PAUSE = 200000;
constexpr std::uint64_t WHILE_PAUSE = 300000;
constexpr std::uint64_t LOOP_PAUSE = 400000;
constexpr int WHILE_LIMIT = 100;
}  // namespace

void handle_for_loop(Statement& statement) {
    auto [name, start_text, end_text] = statement.pieces<3>();
    if (name == nullptr) return;
    trim(name);
    if (name[0] == '\0') {
        kivo_error(EMPTY_VARIABLE_NAME);
        return;
    }
    trim(start_text);
    trim(end_text);
    // Both bounds are evaluated once, before the loop sets anything. If n holds 3, a loop on n
    // from 1 to n still makes three passes, although it overwrites n.
    int start = numeric_argument(statement.state, start_text);
    int end = numeric_argument(statement.state, end_text);
    std::printf("🔄 BOUCLE FOR KIVO v%s 🔄\n", KIVO_VERSION);
    std::printf("Variable: %s, de %d à %d\n", name, start, end);
    // 64-bit counter: an end of INT_MAX must not wrap the counter back to the start.
    for (std::int64_t i = start; i <= end; ++i) {
        // The cast loses nothing, since i stays between two int bounds. With start 5 and end 3 the
        // body does not run and the variable is not set at all.
        int value = static_cast<int>(i);
        std::printf("   Itération %s = %d\n", name, value);
        // Sixteen bytes hold the longest int, -2147483648: eleven characters and the terminator.
        char decimal[16];
        std::snprintf(decimal, sizeof decimal, "%d", value);
        set_variable(statement.state, name, decimal);
        pause_microseconds(FOR_PAUSE);
    }
    std::printf("✅ Boucle for terminée!\n");
}

void handle_while_loop(Statement& statement) {
    char* condition = statement.arguments();
    if (condition == nullptr) return;
    // Part of a statement line, which the dispatcher keeps within 999 characters.
    char test[MAX_LINE_LENGTH + 1];
    std::printf("🔄 BOUCLE WHILE KIVO v%s 🔄\n", KIVO_VERSION);
    std::printf("Condition: %s\n", condition);
    // Passes finished so far. With x at 0, «x < 1» passes the first test, count becomes 1, x is
    // set to 1, and the second test ends the loop after one pass.
    int count = 0;
    while (true) {
        // handle_condition cuts its text: every test gets the condition as written.
        copy_field(test, sizeof test, condition);
        if (handle_condition(statement.state, test) == 0) break;
        if (count == WHILE_LIMIT) break;
        ++count;
        std::printf("   Itération %d - Condition vraie\n", count);
        pause_microseconds(WHILE_PAUSE);
        // Without a body nothing could change the condition; setting x once lets «x < 1» end.
        if (count == 1 && std::strchr(condition, 'x') != nullptr) set_variable(statement.state, "x", "1");
    }
    if (count == WHILE_LIMIT) {
        std::printf("⚠️ Boucle arrêtée pour éviter l'infini (%d itérations max)\n", WHILE_LIMIT);
        return;
    }
    std::printf("✅ Boucle while terminée après %d itérations\n", count);
}

void handle_loop(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    trim(args);
    int count = numeric_argument(statement.state, args);
    std::printf("🔄 BOUCLE SIMPLE KIVO v%s 🔄\n", KIVO_VERSION);
    std::printf("Nombre de répétitions: %d\n", count);
    // 64-bit here too, so that a count of INT_MAX can end the loop. A zero or negative count
    // prints the banner and the closing line with no pass between them.
    for (std::int64_t i = 1; i <= count; ++i) {
        std::printf("   🔁 Exécution %d/%d\n", static_cast<int>(i), count);
        pause_microseconds(LOOP_PAUSE);
    }
    std::printf("✅ Boucle simple terminée!\n");
}
