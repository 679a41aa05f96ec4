#pragma once
// The run's tables as the line checker reads them, each answer kept beside its
// question: a line judged once more is judged the same when every question it asked
// gets the same answer again, which is what lets LineChecker skip judging it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/state.h"

// What a finding may read of a variable's text, each answer a number: its form past
// blanks and one sign (1 empty, 2 a digit first, 3 anything else), the number the
// evaluator reads in it (as 32 bits), or its length.
enum class TextReading : unsigned char { form, number, length };
std::size_t text_reading(const char* text, TextReading reading);

class RunTables {
public:
    enum class Question : unsigned char {
        variable,        // a variable of that name exists (1) or not (0)
        text,            // the same, and its whole text (findings read the value itself)
        form,            // the same, and text_reading(form) of its text, plus 1
        number,          // ... text_reading(number), plus 1
        length,          // ... text_reading(length), plus 1
        function,        // a kiv. function of that name
        package,         // a package function of that C name
        database,        // an active database of that id
        call_limit,      // the calls under way have reached MAX_CALL_DEPTH
        variable_count,  // how many variables there are
        function_count,  // how many functions
    };
    // The questions asked since the last forget(), with their answers; the names lie
    // one after the other in `words`, so that keeping a log allocates nothing once its
    // buffers have grown.
    struct Asked {
        Question question;
        std::size_t answer;
        std::size_t name_at, name_size;
        // A text question's answer, in `words` right after the name.
        std::size_t text_size;
    };
    struct Log {
        std::vector<Asked> asked;
        std::string words;
    };

    explicit RunTables(const State& state) : state_(state) {}

    bool has_variable(std::string_view name) { return ask(Question::variable, name) != 0; }
    // The variable's text, or nullptr when there is no such variable.
    const char* text_of(std::string_view name);
    // text_reading of the variable's text, or nullopt when there is no such variable.
    std::optional<std::size_t> reading_of(std::string_view name, TextReading reading);
    bool has_function(std::string_view name) { return ask(Question::function, name) != 0; }
    bool has_package_function(std::string_view c_name) { return ask(Question::package, c_name) != 0; }
    bool has_database(std::string_view id) { return ask(Question::database, id) != 0; }
    bool at_call_limit() { return ask(Question::call_limit, {}) != 0; }
    std::size_t variable_count() { return ask(Question::variable_count, {}); }
    std::size_t function_count() { return ask(Question::function_count, {}); }

    // What has been asked since forget().
    const Log& log() const { return log_; }
    void forget();
    // True when each question of `log` gets the same answer from the run now.
    bool same_answers(const Log& log) const;

    // The tables themselves, for what only a finding's words need (names near a
    // misspelt one): a line with a finding is never judged from its log.
    const State& state() const { return state_; }

private:
    std::size_t answer(Question question, std::string_view name, const char** text) const;
    std::size_t ask(Question question, std::string_view name, const char** text = nullptr);

    const State& state_;
    Log log_;
};
