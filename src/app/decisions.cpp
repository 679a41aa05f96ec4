#include "app/decisions.h"

#include <algorithm>
#include <string_view>

#include "base/numbers.h"
#include "check/text.h"
#include "rules/line.h"

namespace {

using std::string;
using std::string_view;

bool is_number_text(string_view text) {
    return !text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '-');
}

// The variable's text, looked up without the "Variable non trouvée" of a real read:
// the statement itself reads it right after and says so if need be.
const char* value_of(const State& state, string_view name) {
    for (const Variable& variable : state.variables) {
        if (name == variable.name) return variable.value;
    }
    return nullptr;
}

// What a calculation reads from a variable: the number, and the text when it is not one.
string read_value(const State& state, const string& name) {
    const char* value = value_of(state, name);
    if (value == nullptr) return "0 (n'existe pas)";
    string number = std::to_string(wrapping_decimal(value, true));
    string_view text = check::trim_view(value);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text == number ? number : number + " (« " + string(value) + " »)";
}

void note_read(const State& state, string_view operand, Decision& decision) {
    string name(check::trim_view(operand));
    if (name.empty() || is_number_text(name) || name == "true" || name == "false") return;
    auto known = std::find_if(decision.reads.begin(), decision.reads.end(), [&](const auto& read) { return read.first == name; });
    if (known == decision.reads.end()) decision.reads.emplace_back(name, read_value(state, name));
}

// An operand as the evaluator reads it (values/expression.cpp): a number written, else
// the number at the start of a variable's text, 0 without one.
int operand_number(const State& state, string_view operand) {
    string text(check::trim_view(operand));
    if (text == "true") return 1;
    if (text == "false") return 0;
    if (is_number_text(text)) return wrapping_decimal(text.c_str(), false);
    const char* value = value_of(state, text);
    return value == nullptr ? 0 : wrapping_decimal(value, true);
}

// One side of a comparison as the evaluator computes it (one operation at most); the
// side as written when it divides by zero (the statement itself will say so).
string side_value(const State& state, string_view side, Decision& decision) {
    side = check::trim_view(side);
    std::size_t op = operator_at(side);
    if (op == string_view::npos) {
        note_read(state, side, decision);
        return std::to_string(operand_number(state, side));
    }
    note_read(state, side.substr(0, op), decision);
    note_read(state, side.substr(op + 1), decision);
    int left = operand_number(state, side.substr(0, op));
    int right = operand_number(state, side.substr(op + 1));
    switch (side[op]) {
    case '+': return std::to_string(wrapping_add(left, right));
    case '-': return std::to_string(wrapping_subtract(left, right));
    case '*': return std::to_string(wrapping_multiply(left, right));
    default: return right == 0 ? string(side) : std::to_string(wrapping_divide(left, right));
    }
}

}  // namespace

Decision decision_before(const State& state, const Command& row, const char* line) {
    Decision decision;
    decision_before(state, row, line, decision);
    return decision;
}

void decision_before(const State& state, const Command& row, const char* line, Decision& decision) {
    decision.compared.clear();
    decision.reads.clear();
    string_view arguments;
    if (row.arguments != Arguments::condition && row.arguments != Arguments::math) return;
    if (!check::argument_view(line, arguments)) return;
    arguments = check::trim_view(arguments);
    if (arguments.empty()) return;
    if (row.arguments == Arguments::math) {
        if (arguments.find_first_of("()") != string_view::npos) return;
        side_value(state, arguments, decision);
        return;
    }
    Comparison comparison = comparison_at(arguments);
    if (comparison.at == string_view::npos) {
        decision.compared = side_value(state, arguments, decision);
        if (decision.reads.size() == 1 && decision.reads.front().second.find(" (") != string::npos) {
            // ki.if(ok) on a text: the number it counts for says why.
            decision.compared = decision.reads.front().second;
        }
        return;
    }
    string left = side_value(state, arguments.substr(0, comparison.at), decision);
    string right = side_value(state, arguments.substr(comparison.at + comparison.length), decision);
    // Into the kept buffer: "13 >= 18".
    decision.compared.assign(left).append(" ").append(arguments.substr(comparison.at, comparison.length));
    decision.compared.append(" ").append(right);
}

void append_condition_outcome(string& out, const Decision& decision, bool outcome) {
    out.append(decision.compared)
        .append(outcome ? " : vrai → le bloc ki.alors s'exécute, ki.autre est ignoré"
                        : " : faux → le bloc ki.alors est ignoré, ki.autre s'exécute");
}

string condition_outcome(const Decision& decision, bool outcome) {
    string said;
    append_condition_outcome(said, decision, outcome);
    return said;
}

string reads_text(const Decision& decision) {
    string text;
    for (const auto& [name, value] : decision.reads) text += (text.empty() ? "" : ", ") + name + " = " + value;
    return text;
}
