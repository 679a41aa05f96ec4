#include "app/hints.h"

#include <algorithm>
#include <cstring>

#include "app/command_table.h"
#include "base/args.h"
#include "base/distance.h"
#include "interp/dispatcher.h"

namespace {

// The command word the learner wrote: up to the parenthesis, a blank or '='.
std::string first_word(const std::string& line) {
    std::size_t end = line.find_first_of("( \t=");
    return line.substr(0, end);
}

std::string said_with_or(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " ou " : ", ";
        text += names[i];
    }
    return text;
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

// Operators of an expression, a sign in front of an operand not counted.
int operator_count(const std::string& expression) {
    int count = 0;
    bool expecting_operand = true;
    for (char c : expression) {
        if (c == ' ' || c == '\t') continue;
        bool is_operator = c == '+' || c == '-' || c == '*' || c == '/';
        if (expecting_operand) {
            if (!is_operator) expecting_operand = false;
        } else if (is_operator) {
            ++count;
            expecting_operand = true;
        }
    }
    return count;
}

}  // namespace

std::vector<std::string> nearest_commands(const State& state, const std::string& word) {
    if (word.empty()) return {};
    // "console(...)" is ki.console without its prefix.
    std::string with_prefix = word.rfind("ki", 0) == 0 ? word : "ki." + word;
    std::size_t best = std::max<std::size_t>(2, word.size() / 3) + 1;
    std::vector<std::string> near;
    for (const Command& row : state.commands) {
        if (is_catch_all(row)) continue;
        std::size_t distance = std::min(edit_distance(word, row.name), edit_distance(with_prefix, row.name));
        if (distance < best) {
            best = distance;
            near.clear();
        }
        if (distance == best && near.size() < 3) near.emplace_back(row.name);
    }
    return near;
}

std::vector<std::string> hints_for(const State& state, const std::string& typed, bool typed_at_prompt) {
    std::vector<std::string> hints;
    std::string line = typed;
    trim(line.data());
    line.resize(std::strlen(line.c_str()));
    if (line.empty() || line[0] == '#' || state.blocks.skipping) return hints;
    if (line.find('}') != std::string::npos) return hints;
    bool opens_block = line.find('{') != std::string::npos &&
                       (line.find("ki.alors") != std::string::npos || line.find("ki.autre") != std::string::npos);
    if (opens_block) return hints;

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
            operator_count(line.substr(open + 1, close - open - 1)) > 1) {
            hints.emplace_back("💡 ki.math fait une seule opération à la fois, comme ki.math(2 + 3) : "
                               "découpez le calcul en plusieurs lignes.");
        }
    }
    return hints;
}
