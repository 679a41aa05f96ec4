#pragma once
// Explanations: after a line that reported an error, or that holds a slip the checker
// sees on that one line, one short line on standard error,
//   💡 fichier.ki:LIGNE: <what is at fault and the next step>
// in the checker's words. Standard output never changes, and nothing is written unless
// asked (standard error a terminal, or --expliquer): the observer only listens.
#include <string>
#include <string_view>
#include <vector>

#include "base/help_pointer.h"
#include "check/checker.h"
#include "interp/hooks.h"
#include "interp/place.h"
#include "interp/state.h"

// What is said about one line before it runs, judged against the run's state: the one
// source of the explanations' words (the checker's). `line_number` is the line's in its
// script, or 0 when the messages should say "cette ligne". Empty for a line without slip.
std::vector<std::string> line_notes(const State& state, std::string_view line, std::size_t line_number);
// The same with a checker kept for the run; `reading` is the dispatcher's, when known.
std::vector<std::string> line_notes(LineChecker& checker, const State& state, std::string_view line,
                                    std::size_t line_number, const LineReading* reading);

// The prompt's own words for a line typed there that is a habit of another language
// or of the shell ("quit", "1+1", "x = 5", print('...'), a bare variable name, "help",
// "kivo jeu.ki"), or empty: these lines are
// errors in Kivo, and the usual notes about them would only mislead.
std::string prompt_habit(const State& state, std::string_view line);

// True for "aide", "help", "aide ki.console"...: at a terminal the prompt shows the
// help instead of running the line; `topic` is the command named, or empty.
bool asks_for_help(std::string_view line, std::string& topic);

// What an explanation starts with: "fichier.ki:3: " for a line of a script; for a
// function's statement the place of the outermost call, then "dans kiv.nom (défini
// m.kim:2) : "; empty when the place is unknown.
std::string explained_place(const Origin* origin);

class Explanations final : public StatementHooks {
public:
    // `speak`: write explanations (otherwise only the blocks are followed, for the
    // prompt). `at_prompt`: lines are typed, so a passed-over block says once why.
    Explanations(bool speak, bool at_prompt) : speak_(speak), at_prompt_(at_prompt) {}

    void before(State& state, const LineEvent& event) override;
    void after(State& state, const LineEvent& event) override;

    bool speaks() const { return speak_; }
    // Where the help the explanations point to is (the terminal's kivo --aide by default).
    void help_at(HelpPlace place) { help_place_ = place; }
    // A block opened by ki.alors / ki.autre and not closed yet, run or passed over.
    bool block_open() const { return block_open_; }
    // At the end of a script: a block still open is explained at its opening line.
    void end_of_script() const;
    // One line "💡 <place>: <text>" on standard error, after standard output is flushed.
    void say(const Origin* origin, const std::string& text) const;

private:
    void write(const std::string& line) const;
    std::size_t note_line(const State& state) const;

    struct Frame {
        unsigned long long errors_before;
        std::vector<std::string> notes;
        const char* command;
        // What the fallback names for a call, "l'appel de kiv.nom" (else the command).
        std::string subject;
        // ki.input: the variable it sets when a line is read, and whether it was there before.
        std::string input_variable;
        bool input_variable_existed = false;
        // The first line of a file not in UTF-8: its first note says so.
        bool encoding = false;
    };

    bool speak_;
    bool at_prompt_;
    HelpPlace help_place_ = HelpPlace::terminal;
    // One frame per line being run: a kiv. call runs its body's lines inside its own.
    std::vector<Frame> frames_;
    // Errors already explained: those of a body are not told again after its call.
    unsigned long long explained_through_ = 0;
    bool condition_seen_ = false;
    bool block_open_ = false;
    bool skip_told_ = false;
    // A script not in UTF-8 is said once; after UTF-16, nothing else is.
    bool encoding_told_ = false;
    bool undecodable_ = false;
    std::string block_word_;
    // The word of the block open now (block_word_ is the last one met).
    std::string open_word_;
    std::string block_place_;
    unsigned long long block_line_ = 0;
    // Kept for the run: the notes are judged at every line.
    LineChecker checker_;
};
