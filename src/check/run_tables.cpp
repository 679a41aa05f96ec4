/*
 * Answers questions about the run's state (variables, functions, packages, databases, counts) and
 * logs each question with its answer. The public questions go through ask, which calls answer for
 * the lookup and then appends to log_. Later, same_answers puts a log's questions to answer again
 * and compares, so replaying leaves log_ as it was. Since one log gathers what was asked since
 * forget, a caller clears it before judging a line whose questions it wants to keep apart.
 */
#include "check/run_tables.h"

#include <algorithm>
#include <cstdint>

#include "base/args.h"
#include "base/numbers.h"

namespace {

// `field` (NUL-ended within `size` bytes) is `name`: most differ at their first byte.
bool field_is(const char* field, std::size_t size, std::string_view name) {
    // A name as long as the field would leave no room for the NUL. Refusing it here also keeps the
    // final read of *field inside the array.
    if (name.size() >= size) return false;
    for (char c : name) {
        if (*field++ != c) return false;
    }
    return *field == '\0';
}

const Variable* variable_named(const State& state, std::string_view name) {
    for (const Variable& variable : state.variables) {
        if (field_is(variable.name, sizeof variable.name, name)) return &variable;
    }
    return nullptr;
}

// The question that asks for a reading of a text, and back.
RunTables::Question question_for(TextReading reading) {
    switch (reading) {
    case TextReading::form: return RunTables::Question::form;
    case TextReading::number: return RunTables::Question::number;
    case TextReading::length: break;
    }
    return RunTables::Question::length;
}
TextReading reading_for(RunTables::Question question) {
    return question == RunTables::Question::form     ? TextReading::form
           : question == RunTables::Question::number ? TextReading::number
                                                     : TextReading::length;
}

}  // namespace

// Form examples: " -12" loses its blank and one sign, starts with a digit and gives 2; "+" gives
// 1; "--5" still has a sign after the first is removed and gives 3.
std::size_t text_reading(const char* whole, TextReading reading) {
    std::string_view text = whole;
    switch (reading) {
    case TextReading::form: {
        text = trimmed_view(text);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
        if (text.empty()) return 1;
        return text.front() >= '0' && text.front() <= '9' ? 2 : 3;
    }
    // The cast to 32 unsigned bits gives -1 as 4294967295, not sign-extended to the width of
    // size_t.
    case TextReading::number: return static_cast<std::uint32_t>(wrapping_decimal(whole, true));
    case TextReading::length: return text.size();
    }
    return 0;
}

std::size_t RunTables::answer(Question question, std::string_view name, const char** text) const {
    switch (question) {
    case Question::variable:
    case Question::text: {
        const Variable* variable = variable_named(state_, name);
        if (text != nullptr) *text = variable != nullptr ? variable->value : nullptr;
        return variable != nullptr ? 1 : 0;
    }
    case Question::form:
    case Question::number:
    case Question::length: {
        const Variable* variable = variable_named(state_, name);
        // The shift by one keeps 0 for "no such variable": an empty text has length 0 and answers
        // 1.
        return variable != nullptr ? 1 + text_reading(variable->value, reading_for(question)) : 0;
    }
    case Question::function:
        return std::any_of(state_.functions.begin(), state_.functions.end(),
                           [&](const KivoFunction& function) { return name == function.name; });
    case Question::package:
        for (const KivoPackage& package : state_.packages) {
            for (int i = 0; i < package.function_count; ++i) {
                if (name == package.function_names[i]) return 1;
            }
        }
        return 0;
    case Question::database:
        return std::any_of(state_.databases.begin(), state_.databases.end(),
                           [&](const KivoDatabase& base) { return base.active != 0 && name == base.id; });
    // Only whether the limit is reached is answered, so a log stays good while the depth changes
    // below it.
    case Question::call_limit: return state_.call_depth >= MAX_CALL_DEPTH ? 1 : 0;
    case Question::variable_count: return state_.variables.size();
    case Question::function_count: return state_.functions.size();
    }
    return 0;
}

std::size_t RunTables::ask(Question question, std::string_view name, const char** text) {
    const char* found = nullptr;
    std::size_t said = answer(question, name, &found);
    // Only a text question stores the value; a plain existence question stays answered the same
    // when the value changes.
    std::string_view value = question == Question::text && found != nullptr ? std::string_view(found) : std::string_view();
    log_.asked.push_back({question, said, log_.words.size(), name.size(), value.size()});
    log_.words.append(name);
    log_.words.append(value);
    if (text != nullptr) *text = found;
    return said;
}

const char* RunTables::text_of(std::string_view name) {
    const char* text = nullptr;
    ask(Question::text, name, &text);
    return text;
}

std::optional<std::size_t> RunTables::reading_of(std::string_view name, TextReading reading) {
    std::size_t said = ask(question_for(reading), name);
    // Undoes the shift made in answer, so a reading of 0 stays distinct from a missing variable.
    if (said == 0) return std::nullopt;
    return said - 1;
}

void RunTables::forget() {
    log_.asked.clear();
    log_.words.clear();
}

bool RunTables::same_answers(const Log& log) const {
    std::string_view words = log.words;
    return std::all_of(log.asked.begin(), log.asked.end(), [&](const Asked& asked) {
        const char* text = nullptr;
        if (answer(asked.question, words.substr(asked.name_at, asked.name_size), &text) != asked.answer) return false;
        // Answer is 1 for old and new text alike, so the texts are compared too. With "age"
        // holding "18", words has "age18"; a value of "19" now makes the log stale.
        return asked.question != Question::text || text == nullptr ||
               words.substr(asked.name_at + asked.name_size, asked.text_size) == text;
    });
}
