/*
 * Runs a script line by line, carrying the state of conditional blocks between calls in four
 * globals. interpret_line settles braces first, then the skip flag, then the command table, and
 * last the names outside it, from ki.if down to the two error messages. The flags have no nesting:
 * a closing brace clears them whichever block was open.
 */
#include "core/dispatcher.h"

#include <cstring>

#include "core/args.h"
#include "core/command_table.h"
#include "functions/calls.h"
#include "values/expression.h"

int last_condition_result = 0;
int in_alors_block = 0;
int in_autre_block = 0;
int skip_current_block = 0;

static bool contains(const char* line, const char* text) {
    return std::strstr(line, text) != nullptr;
}

void interpret_line(char* line) {
    trim(line);
    if (line[0] == '\0' || line[0] == '#') return;
    if (std::strlen(line) > MAX_LINE_LENGTH) {
        // Running pieces of it would execute fragments the user never wrote.
        kivo_error("Ligne trop longue (999 caractères au maximum)");
        return;
    }

    // Tested before the skip flag, so that ki.autre can take over from a skipped ki.alors and a
    // closing brace can end a skipped block.
    if (contains(line, "{")) {
        if (contains(line, "ki.alors")) {
            in_alors_block = 1;
            in_autre_block = 0;
            skip_current_block = last_condition_result == 0 ? 1 : 0;
            return;
        }
        if (contains(line, "ki.autre")) {
            in_alors_block = 0;
            in_autre_block = 1;
            skip_current_block = last_condition_result != 0 ? 1 : 0;
            return;
        }
    }
    if (contains(line, "}")) {
        in_alors_block = 0;
        in_autre_block = 0;
        skip_current_block = 0;
        return;
    }
    if (skip_current_block != 0) return;

    for (std::size_t i = 0; i < command_count; ++i) {
        const Command& command = command_table[i];
        if (!contains(line, command.name)) continue;
        command.handler(line);
        return;
    }

    if (contains(line, "ki.if")) {
        handle_if(line);
        return;
    }
    if (contains(line, "ki.alors") || contains(line, "ki.autre")) return;
    if (contains(line, "kiv.")) {
        route_kiv_call(line);
        return;
    }
    // ki.if, ki.alors and ki.autre contain this prefix too, so it has to be tested after them.
    if (contains(line, "ki.")) {
        kivo_error("Fonction Kivo non implémentée");
        return;
    }
    kivo_error("Commande Kivo non reconnue");
}
