#include "app/explain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/escapes.h"
#include "base/platform.h"
#include "check/checker.h"
#include "check/slips.h"
#include "interp/command.h"
#include "interp/dispatcher.h"
#include "rules/line.h"
#include "rules/names.h"

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool same_ignoring_case(std::string_view text, const char* word) {
    return equal_ignoring_ascii_case(std::string(text).c_str(), word);
}

bool is_number(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_operand(std::string_view text) {
    return is_number(text) || is_name(text, PLAIN_NAME);
}

// "1+1", "a * 2": one operation written without ki.math; "" when the line is not one.
std::string bare_calculation(std::string_view line) {
    std::size_t op = operator_at(line);
    if (op == std::string_view::npos) return "";
    std::string_view left = trimmed(line.substr(0, op));
    std::string_view right = trimmed(line.substr(op + 1));
    if (!is_operand(left) || !is_operand(right) || (!is_number(left) && !is_number(right))) return "";
    return "ki.math(" + std::string(left) + " " + line[op] + " " + std::string(right) + ")";
}

bool has_variable(const State& state, std::string_view name) {
    return std::any_of(state.variables.begin(), state.variables.end(),
                       [&](const Variable& variable) { return name == variable.name; });
}

unsigned long long outermost_line(const Origin* origin) {
    if (origin == nullptr) return 0;
    while (origin->caller != nullptr) origin = origin->caller;
    return origin->place.line;
}

// Plain ASCII is UTF-8 whatever else it holds: most lines need no look at their
// encoding. Eight bytes at a time, their high bits together.
bool plain_ascii(std::string_view line) {
    std::size_t at = 0;
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, line.data() + at, 8);
        if ((bytes & 0x8080808080808080u) != 0) return false;
    }
    for (; at < line.size(); ++at) {
        if (static_cast<unsigned char>(line[at]) >= 0x80) return false;
    }
    return true;
}

std::string place_of(const Place& place) {
    std::string text = place.file;
    if (place.line != 0) text += ":" + std::to_string(place.line);
    return text;
}

}  // namespace

std::vector<std::string> line_notes(const State& state, std::string_view line, std::size_t line_number) {
    LineChecker checker;
    return line_notes(checker, state, line, line_number, nullptr);
}

std::vector<std::string> line_notes(LineChecker& checker, const State& state, std::string_view line,
                                    std::size_t line_number, const LineReading* reading) {
    std::vector<std::string> notes;
    auto add = [&notes](const std::string& note) {
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    };
    const Command* row = reading != nullptr ? reading->command : find_command(state, std::string(line).c_str());
    for (const Finding& finding : checker.check(state, line, line_number, reading)) add(finding.message);
    // A line that loads a module or a C file: the checker reads that file as the run is
    // about to, and says what it finds about the file itself (under the file's own place).
    if (row != nullptr && (row->arguments == Arguments::module || row->arguments == Arguments::package)) {
        const std::string name = "ligne.ki";
        check_source(state, name, std::string(line) + "\n", disk_reader(), [&](const Finding& finding) {
            if (finding.command != row->name) return;
            add(finding.file == name ? finding.message
                                     : finding.file + ":" + std::to_string(finding.line) + " : " + finding.message);
        });
    }
    return notes;
}

bool asks_for_help(std::string_view line, std::string& topic) {
    std::string_view text = trimmed(line);
    for (const char* word : {"aide", "help"}) {
        std::size_t size = std::strlen(word);
        if (text.size() < size || !same_ignoring_case(text.substr(0, size), word)) continue;
        std::string_view rest = trimmed(text.substr(size));
        if (rest == "()") rest = {};
        if (!rest.empty() && !is_blank(text[size])) continue;
        topic = std::string(rest);
        return true;
    }
    return false;
}

std::string prompt_habit(const State& state, std::string_view line) {
    std::string_view text = trimmed(line);
    // Only the exact line "exit" leaves; anything like it is run as a statement.
    if (same_ignoring_case(text, "exit")) {
        return "pour quitter, tapez exit seul, en minuscules et sans espace autour (ou Ctrl-D)";
    }
    for (const char* word : {"quit", "quit()", "exit()"}) {
        if (same_ignoring_case(text, word)) return "pour quitter, tapez exit (ou Ctrl-D)";
    }
    std::string topic;
    if (asks_for_help(text, topic)) {
        return "l'aide s'affiche avec kivo --aide" + (topic.empty() ? std::string() : " " + topic) +
               " (à l'invite d'un terminal, tapez aide)";
    }
    // "kivo script.ki" typed at the prompt, as if at the shell.
    if (same_ignoring_case(text.substr(0, 4), "kivo") && (text.size() == 4 || is_blank(text[4]))) {
        return "vous êtes déjà dans kivo : tapez une instruction, comme ki.console('Bonjour') ; "
               "pour lancer un script, quittez avec exit puis tapez kivo script.ki";
    }
    if (text.find("ki.") != std::string_view::npos || text.find("kiv") != std::string_view::npos) return "";
    std::string calculation = bare_calculation(text);
    if (!calculation.empty()) return "un calcul s'écrit avec ki.math : " + calculation;
    // print("Bonjour"), x = 5: the checker's words for another language's habits.
    std::string habit = habit_advice(text);
    if (!habit.empty()) return habit;
    if (is_name(text, PLAIN_NAME) && has_variable(state, text)) {
        return "pour afficher " + std::string(text) + ", écrivez ki.console(" + std::string(text) + ")";
    }
    return "";
}

std::string explained_place(const Origin* origin) {
    if (origin == nullptr) return "";
    const Origin* outermost = origin;
    while (outermost->caller != nullptr) outermost = outermost->caller;
    std::string text = place_of(outermost->place);
    if (origin->function == nullptr) return text + ": ";
    text += ": dans " + std::string(origin->function) + " (défini " + place_of(origin->place) + ")";
    if (origin->caller != nullptr && origin->caller->function != nullptr) {
        text += ", appelée par " + std::string(origin->caller->function);
    }
    return text + " : ";
}

void Explanations::say(const Origin* origin, const std::string& text) const {
    write("💡 " + explained_place(origin) + text);
}

void Explanations::write(const std::string& line) const {
    if (!speak_) return;
    // Standard output first, so that the explanation follows what its line printed.
    flush_output();
    // The checker's words quote the line, and the line may hold an escape sequence.
    std::fputs(visible_text(help_for_place(line, help_place_)).c_str(), stderr);
    std::fputc('\n', stderr);
}

// The script line the notes speak of (a function's statement: the line of its call);
// at the prompt "this line", the one just typed.
std::size_t Explanations::note_line(const State& state) const {
    return at_prompt_ ? 0 : static_cast<std::size_t>(outermost_line(state.origin));
}

void Explanations::before(State& state, const LineEvent& event) {
    const std::string_view line = event.line;
    // Made in place and kept until after(): a frame holds strings, and most stay empty.
    Frame& frame = frames_.emplace_back();
    frame.errors_before = errors_reported();
    frame.command = event.command != nullptr ? event.command->name : nullptr;
    if (event.command != nullptr && event.command->arguments == Arguments::call) {
        std::string_view text = event.line;
        frame.subject = "l'appel de " + std::string(trimmed(text.substr(0, text.find('('))));
    }
    if (speak_ && event.command != nullptr && event.command->arguments == Arguments::input) {
        std::string_view text = event.line;
        std::size_t open = text.find('(');
        std::size_t comma = open == std::string_view::npos ? open : text.find(',', open);
        if (comma != std::string_view::npos) {
            frame.input_variable = std::string(trimmed(text.substr(open + 1, comma - open - 1)));
            frame.input_variable_existed = has_variable(state, frame.input_variable);
        }
    }
    switch (event.kind) {
    case LineKind::statement:
    case LineKind::unknown:
    case LineKind::too_long:
        if (speak_) {
            std::string habit;
            if (at_prompt_) habit = prompt_habit(state, event.line);
            // The dispatcher's row spares reading the line again.
            LineReading reading{event.kind, event.command};
            if (!habit.empty()) frame.notes.push_back(habit);
            else frame.notes = line_notes(checker_, state, line, note_line(state),
                                          event.kind == LineKind::statement ? &reading : nullptr);
        }
        break;
    case LineKind::opens_block:
    case LineKind::closes_block:
        // What else such a line holds does not run: the checker says so.
        if (speak_) frame.notes = line_notes(checker_, state, line, note_line(state), nullptr);
        if (event.kind == LineKind::opens_block) {
            // The dispatcher opened it by this rule: the word is there.
            if (const char* word = block_word(block_line(event.line, shape_of(event.line)))) block_word_ = word;
        }
        break;
    case LineKind::passed_over:
        break;
    }
    if (speak_ && !at_prompt_ && !encoding_told_ && !plain_ascii(line)) {
        bool utf16 = false;
        std::string advice = encoding_advice(event.line, utf16);
        if (!advice.empty()) {
            encoding_told_ = true;
            undecodable_ = utf16;
            // The lines of a UTF-16 file are not what the learner wrote: this note says why.
            if (utf16) frame.notes.clear();
            frame.notes.insert(frame.notes.begin(), advice);
            frame.encoding = true;
        }
    }
}

void Explanations::after(State& state, const LineEvent& event) {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    // Whichever way this returns, the line's frame goes.
    struct Pop {
        std::vector<Frame>& frames;
        ~Pop() { frames.pop_back(); }
    } pop{frames_};
    switch (event.kind) {
    case LineKind::opens_block:
        if (!condition_seen_) {
            frame.notes.push_back(block_word_ + (block_word_ == "ki.alors" ? " sans ki.if avant : ce bloc n'est jamais exécuté"
                                                                           : " sans ki.if avant : ce bloc est toujours exécuté") +
                                  " (voir kivo --aide ki.if)");
        } else if (block_open_ && event.line[0] != '}') {
            // ("} ki.autre {" closes the block before it opens the next one.)
            frame.notes.push_back(unclosed_block_advice(open_word_, block_line_));
        }
        block_open_ = true;
        open_word_ = block_word_;
        // Without a ki.if the note above already says why the block is passed over.
        skip_told_ = !condition_seen_;
        block_place_ = explained_place(state.origin);
        block_line_ = outermost_line(state.origin);
        break;
    case LineKind::closes_block:
        if (!block_open_) frame.notes.emplace_back("} sans bloc ouvert : il n'y a rien à fermer (bloc déjà fermé ?)");
        block_open_ = false;
        break;
    case LineKind::passed_over:
        if (at_prompt_ && !skip_told_) {
            skip_told_ = true;
            const char* why = block_word_ == "ki.alors" ? "la condition était fausse"
                                                        : "la condition était vraie (c'est ki.alors qui s'exécutait)";
            say(state.origin, std::string("bloc ignoré : ") + why + " ; } pour le fermer");
        }
        return;
    case LineKind::statement:
        if (event.command != nullptr && event.command->arguments == Arguments::condition) condition_seen_ = true;
        break;
    case LineKind::unknown:
    case LineKind::too_long:
        break;
    }
    unsigned long long errors = errors_reported();
    if (undecodable_) {
        // After a UTF-16 mark nothing else is said: the note about the file is the cause.
        if (frame.encoding) say(state.origin, frame.notes.front());
        explained_through_ = errors;
        return;
    }
    bool unexplained_error = errors > std::max(frame.errors_before, explained_through_);
    if (frame.notes.empty() && unexplained_error) {
        if (event.kind == LineKind::unknown) {
            frame.notes.emplace_back("aucune commande dans cette ligne : une instruction commence par ki., "
                                     "comme ki.console('Bonjour') (la liste : kivo --aide)");
        } else if (event.kind == LineKind::too_long) {
            frame.notes.push_back("ligne trop longue : au plus " + std::to_string(MAX_LINE_LENGTH) +
                                  " caractères ; coupez-la en plusieurs instructions");
        } else if (frame.command != nullptr) {
            frame.notes.push_back((frame.subject.empty() ? std::string(frame.command) : frame.subject) + " a signalé une erreur : sa fiche en donne les causes, kivo --aide " +
                                  frame.command);
        }
    }
    // A ki.input that read nothing: the end of the input (Ctrl-D at a terminal).
    if (!frame.input_variable.empty() && !frame.input_variable_existed && !unexplained_error &&
        !has_variable(state, frame.input_variable)) {
        frame.notes.push_back("fin de l'entrée : ki.input n'a lu aucune réponse, " + frame.input_variable +
                              " n'existe donc pas");
    }
    for (const std::string& note : frame.notes) say(state.origin, note);
    explained_through_ = errors;
}

void Explanations::end_of_script() const {
    if (!block_open_) return;
    write("💡 " + block_place_ + "bloc " + block_word_ +
          " jamais fermé : il gouverne tout le reste du fichier ; fermez-le par une ligne }");
}
