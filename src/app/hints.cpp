#include "app/hints.h"

#include <algorithm>
#include <cstring>

#include "app/command_table.h"
#include "base/args.h"
#include "interp/dispatcher.h"
#include "rules/line.h"
#include "rules/names.h"

namespace {

// The command word the learner wrote: up to the parenthesis, a blank or '='.
std::string first_word(const std::string& line) {
    std::size_t end = line.find_first_of("( \t=");
    return line.substr(0, end);
}

std::string unknown_command_hint(const State& state, const std::string& word) {
    std::vector<std::string> near = nearest_commands(state, word);
    if (near.empty()) {
        std::string hint = "💡 Une instruction commence par le nom d'une commande, comme ki.console('Bonjour').";
        hint += " La liste : kivo --aide";
        return hint;
    }
    std::string hint = "💡 Vouliez-vous dire " + said_with_or(near) + " ?";
    hint += " Voir kivo --aide " + (near.size() == 1 ? near.front() : std::string("<nom>"));
    return hint;
}

}  // namespace

std::vector<std::string> nearest_commands(const State& state, const std::string& word) {
    std::vector<std::string> names;
    for (const Command& row : state.commands) {
        if (!is_catch_all(row)) names.emplace_back(row.name);
    }
    // "console(...)" is ki.console without its prefix.
    return nearest_names(word.empty() || word.rfind("ki", 0) == 0 ? word : "ki." + word, names);
}

std::vector<std::string> hints_for(const State& state, const std::string& typed, bool typed_at_prompt) {
    std::vector<std::string> hints;
    std::string line = typed;
    trim(line.data());
    line.resize(std::strlen(line.c_str()));
    if (line.empty() || line[0] == '#' || state.blocks.skipping) return hints;
    // A block line runs nothing of what it holds besides its block rule.
    if (block_line(line, shape_of(line)) != BlockLine::none) return hints;

    // Only the exact line "exit" typed at the prompt leaves; anything like it is a statement.
    if (equal_ignoring_ascii_case(line.c_str(), "exit")) {
        hints.emplace_back(typed_at_prompt
                               ? "💡 Pour quitter, tapez exit seul, en minuscules et sans espace autour (ou Ctrl-D)."
                               : "💡 exit ne sert qu'à l'invite : un script s'arrête après sa dernière ligne.");
        return hints;
    }

    const Command* row = find_command(state, line.c_str());
    std::string word = first_word(line);
    // "ki.math.cub(3)" runs ki.math, whose name it holds: a slip all the same.
    bool longer_name = row != nullptr && word.size() > std::strlen(row->name) &&
                       word.rfind(std::string(row->name) + ".", 0) == 0;
    if (row == nullptr || std::strcmp(row->name, "ki.") == 0 || longer_name) {
        hints.push_back(unknown_command_hint(state, word));
    }
    bool c_code = row != nullptr && std::strcmp(row->name, "ki.execute.c") == 0;
    if (!c_code && line.find('"') != std::string::npos) {
        hints.emplace_back("💡 Les textes s'écrivent entre apostrophes : 'Bonjour', et non \"Bonjour\".");
    }
    if (row != nullptr && std::strcmp(row->name, "ki.math") == 0) {
        std::size_t open = line.find('(');
        std::size_t close = line.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open &&
            several_operations(std::string_view(line).substr(open + 1, close - open - 1))) {
            hints.emplace_back("💡 ki.math fait une seule opération à la fois, comme ki.math(2 + 3) : "
                               "découpez le calcul en plusieurs lignes.");
        }
    }
    return hints;
}
