#pragma once
// What a statement decided, for the trace, the stepper and --trace=json: the values a
// ki.if compared and its outcome ("13 >= 18 : faux → le bloc ki.alors est ignoré,
// ki.autre s'exécute"), and the variables a calculation read ("a = 3, b = 4"). Read
// before the statement runs, by the evaluator's rules, and changing nothing (no read
// says "Variable non trouvée": the statement does, when it runs).
#include <string>
#include <utility>
#include <vector>

#include "interp/command.h"
#include "interp/state.h"

struct Decision {
    // For a condition, its sides as numbers ("13 >= 18"); empty for any other statement.
    std::string compared;
    // The variables the statement's calculation reads, each once, with what it read
    // ("3", or "0 (« dix-huit »)" for a text that is not a number).
    std::vector<std::pair<std::string, std::string>> reads;
};

// The decision `line` (the trimmed statement of `row`) is about to take.
Decision decision_before(const State& state, const Command& row, const char* line);
// The same, written into `decision`, whose buffers a trace keeps from line to line.
void decision_before(const State& state, const Command& row, const char* line, Decision& decision);

// "13 >= 18 : faux → le bloc ki.alors est ignoré, ki.autre s'exécute", once the
// condition has given `outcome`.
std::string condition_outcome(const Decision& decision, bool outcome);
// The same, appended to `out`.
void append_condition_outcome(std::string& out, const Decision& decision, bool outcome);

// "a = 3, b = 4"; empty when nothing was read.
std::string reads_text(const Decision& decision);
