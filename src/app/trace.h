#pragma once
// Watching a run: --trace writes each statement and each change of a variable on
// standard error; --pas-a-pas (and --arret) stops before statements and waits for a
// command typed at the terminal. One observer does both, through the dispatcher's hooks.
#include <cstdio>
#include <string>
#include <vector>

#include "app/decisions.h"
#include "interp/hooks.h"
#include "interp/state.h"

// Where --arret stops: a line of the script (`file` empty) or of a named file.
struct Breakpoint {
    std::string file;
    unsigned long long line = 0;
};

// "12" or "m.kim:2"; false for anything else (no line, a line of 0, not a number).
bool parse_breakpoint(const std::string& text, Breakpoint& breakpoint);

// Thrown by the stepper when the learner types q: the reader of the script stops
// there and the run ends as it would at its last line.
struct RunEnded {};

struct WatchSettings {
    bool trace = false;  // --trace
    // --trace=json: one JSON object a line per statement run, after it, for tools and
    // the page: {"file","line","text","function","stack","skipping","variables"}. With
    // stepping, a {"stop":true,...} object before a statement, answered by one line
    // on standard input ("" runs it, "c" runs on, "q" ends): no terminal needed.
    bool json = false;
    // --trace=json-changements: each step's "variables" holds only those the statement
    // created or changed; a stop object holds them all. A tool has the whole set by
    // folding the objects in order, starting from none (a variable never goes away).
    bool json_changes = false;
    bool step = false;   // --pas-a-pas: stop before the first statement
    std::vector<Breakpoint> stops;  // --arret: run to one of them, then step
    bool highlight = true;  // escape sequences on the terminal (not with --sans-couleur)
};

class Watcher final : public StatementHooks {
public:
    // `script` is the name the script's own lines carry (their Origin's file).
    Watcher(WatchSettings settings, std::string script, std::FILE* out = stderr);
    void before(State& state, const LineEvent& event) override;
    void after(State& state, const LineEvent& event) override;

private:
    struct Known {
        std::string name;
        std::string value;
    };

    bool stops_here(const State& state, const LineEvent& event);
    void show_statement(const State& state, const LineEvent& event, bool stop);
    void wait_for_command(const State& state);
    void list_variables(const State& state) const;
    void report_changes(const State& state);
    void report_step(const State& state, const Decision& decision);
    void write_json(const State& state, const char* text, bool stop, const Decision* decision = nullptr);
    void show_decision(const State& state, const Decision& decision);
    // Whether the variable at `index` differs from what was last reported, which it
    // then becomes.
    bool note_change(std::size_t index, const Variable& variable);
    void wait_for_tool(const State& state);
    void run_on(const State& state);

    WatchSettings settings_;
    std::string script_;
    std::FILE* out_;
    bool stepping_;
    bool help_shown_ = false;
    // After c at a stop: the place stopped at, passed by until another place runs, so
    // that a one-line function body or a line run again at once does not stop again.
    const char* passed_file_ = nullptr;
    unsigned long long passed_line_ = 0;
    // The lines of the statements under way (a call's body runs inside its statement),
    // kept from before() since a handler may cut its line in place: the first
    // `depth_` of them, their buffers kept for the next statements.
    std::vector<std::string> texts_;
    std::size_t depth_ = 0;
    // The JSON object or the trace line being written, its buffer kept from line to line.
    std::string step_;
    // What each statement under way compares and reads, taken before it runs: the
    // first `decided_`, their buffers kept for the next statements.
    std::vector<Decision> decisions_;
    std::size_t decided_ = 0;
    // What a decision said, for the line that shows it.
    std::string said_;
    const Decision nothing_decided_{};
    // The variables as last reported, in table order (a variable never leaves the table).
    std::vector<Known> known_;
};

// What a calculation reads from a variable's text (leading blanks, a sign, digits):
// "nombre 7", "lu comme 7 dans un calcul", "texte : vaut 0 dans un calcul".
std::string number_reading(const char* value);

// The text of a place as messages show it: "s.ki:3", or "m.kim:2: kiv.deux ›" style
// prefixes are built from it by the callers.
std::string place_text(const Place& place);
