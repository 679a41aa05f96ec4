#pragma once
// The findings of one line on its own: what a statement's arguments will do, read
// with the interpreter's rules (src/rules). The analysis across lines (which
// variables exist, which functions are defined, the blocks) answers through a
// LineContext, so that the file checker and the one-line judging of the explanations
// share these words.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "check/finding.h"
#include "check/run_tables.h"
#include "interp/command.h"

// What a line's findings need from the analysis around them.
class LineContext {
public:
    // A finding at `at`, a position within the line's text.
    virtual void report(const char* at, Severity severity, std::string message, std::string command) = 0;
    // A finding about `text`, a piece of the line between quotes of the wrong kind: its
    // mend, when sure, puts it between apostrophes.
    virtual void report_quotes(std::string_view text, Severity severity, std::string message, std::string command) = 0;
    // The line reads the variable `name` (its text lies within the line).
    virtual void read(std::string_view name, const char* command) = 0;
    // ki.console(Bonjour): read as a variable, or a text whose apostrophes were
    // forgotten when no line sets that name.
    virtual void read_console_word(std::string_view word) = 0;
    // True when a variable of that name exists before the line.
    virtual bool is_set(std::string_view name) const = 0;
    // The text a variable holds when the analysis knows it, else nullptr. The line
    // checker's memory of lines compares the whole text: a finding that needs only what
    // a reading below gives asks for that, so that a changed value it does not read
    // leaves the line remembered (the words of a finding may quote the text).
    virtual const std::string* text_of(std::string_view name) const = 0;
    // What a finding reads of a known text (TextReading), else nullopt.
    virtual std::optional<std::size_t> reading_of(std::string_view name, TextReading reading) const = 0;

    // The number the evaluator reads in the variable's known text.
    std::optional<int> known_number(std::string_view name) const;
    // The known text's length in bytes.
    std::optional<std::size_t> known_length(std::string_view name) const;
    // True when the text is known and is no number (empty, or no digit first past blanks
    // and a sign): the evaluator counts it 0.
    bool known_as_text(std::string_view name) const;

protected:
    ~LineContext() = default;
};

// ki.console: a quoted text, a variable, or pieces joined by '+'.
void check_console(LineContext& line, std::string_view arguments);

// One operation at most (ki.math, numbers); `condition` for the sides of a ki.if, and
// `operators` false where only a number is read.
void check_expression(LineContext& line, std::string_view expression, const char* command, bool condition,
                      bool operators);

// One comparison, each side an expression.
void check_condition(LineContext& line, std::string_view condition, const char* command);

// ki.if(ok) on a variable holding a text.
void check_text_condition(LineContext& line, std::string_view condition);

// Double quotes among the arguments of a row that reads texts or paths.
void check_double_quotes(LineContext& line, const Command& row, std::string_view arguments);

// A '{' ending a statement that opens no block (loops have no body).
void check_brace_after(LineContext& line, const Command& row, std::string_view statement);

// ki.color.console with a name outside the colour table.
void check_color(LineContext& line, std::string_view arguments);

// What the row's signature decides from the line alone, in the run's words: a missing
// comma, an empty variable name, a number the evaluator cannot read, a rule broken
// by literal numbers, an empty list, a database identifier ki.db refuses. The
// pieces are cut as the run cuts them; `numbers` is false for the rows whose numbers
// the caller has checked already.
void check_signature(LineContext& line, const Command& row, std::string_view arguments, bool numbers);

// ki.variable storing a calculation as text.
void check_stored_expression(LineContext& line, std::string_view value);
