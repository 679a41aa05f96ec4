/*
 * Suggests the names closest to a mistyped command, taken from the state's own table.
 */
#include "app/hints.h"

#include "app/command_table.h"
#include "rules/names.h"

// A word that is empty or starts with ki is compared as typed.
std::vector<std::string> nearest_commands(const State& state, const std::string& word) {
    std::vector<std::string> names;
    for (const Command& row : state.commands) {
        if (!is_catch_all(row)) names.emplace_back(row.name);
    }
    // "console(...)" is ki.console without its prefix.
    return nearest_names(word.empty() || word.rfind("ki", 0) == 0 ? word : "ki." + word, names);
}
