/*
 * Reports on a running script from two hooks: before() decides whether to stop, notes what the
 * statement compares and reads, and shows it; after() takes that note back and tells what changed.
 * Because a call's body runs inside its calling statement, the pairs nest, and decisions_ and
 * texts_ serve as stacks whose counters must go up in before() and down in after() for the same
 * statements. The JSON setting chooses between one object a line and readable text. At a stop the
 * watcher blocks on a command line, which lets the statement run, turns stepping off, or throws
 * RunEnded. Reported variables are compared with known_, the copy kept from the last report.
 */
#include "app/trace.h"

#include <charconv>
#include <cstring>

#include "base/args.h"
#include "base/escapes.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/platform.h"

namespace {

// Values, names and places come from the script: shown with visible_text, so that an
// escape sequence stored in a variable or a name cannot drive the terminal.
std::string quoted(const char* value) {
    return "'" + visible_text(value) + "'";
}

}  // namespace

// The scan here only classifies the text; the value itself comes from wrapping_decimal. "  -7"
// ends right after its digits and is a "nombre", "12ab" stops at 'a' and is "lu comme", while
// "abc", an empty text or a lone "-" has no digit and is "texte". A blank after the digits also
// gives "lu comme".
std::string number_reading(const char* value) {
    const char* p = value;
    while (is_blank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    int number = wrapping_decimal(value, true);
    if (p == digits) return "texte : vaut 0 dans un calcul";
    if (*p == '\0') return "nombre " + std::to_string(number);
    return "lu comme " + std::to_string(number) + " dans un calcul";
}

namespace {

std::string trimmed_copy(const char* text) {
    std::string copy = text;
    trim(copy.data());
    // trim shortens the text by writing a terminator into the buffer, which leaves the string's
    // own size unchanged; without this resize the old tail would still count in size() and
    // empty().
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

const char* const step_help =
    "  Entrée : exécuter cette instruction et s'arrêter à la suivante\n"
    "  v      : voir les variables\n"
    "  c      : continuer jusqu'au prochain arrêt (--arret) ou jusqu'à la fin\n"
    "  q      : arrêter le programme\n"
    "  aide   : cette liste\n";

}  // namespace

std::string place_text(const Place& place) {
    return std::string(place.file) + ":" + std::to_string(place.line);
}

bool parse_breakpoint(const std::string& text, Breakpoint& breakpoint) {
    std::size_t colon = text.rfind(':');
    std::string file = colon == std::string::npos ? "" : text.substr(0, colon);
    std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
    // Eighteen digits stay below 10^18, so the sum in the loop cannot overflow an unsigned long
    // long. ":12" is refused here: a colon promises a file name.
    if (number.empty() || number.size() > 18 || (colon != std::string::npos && file.empty())) return false;
    unsigned long long line = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
        line = line * 10 + static_cast<unsigned>(c - '0');
    }
    if (line == 0) return false;
    breakpoint = {file, line};
    return true;
}

// stepping_ reads the member settings_, not the parameter, which has been moved from by then; this
// relies on settings_ being declared before stepping_ in the class.
Watcher::Watcher(WatchSettings settings, std::string script, std::FILE* out)
    : settings_(std::move(settings)), script_(std::move(script)), out_(out), stepping_(settings_.step) {}

// A breakpoint names a line of the script, or of a file by its path or its last
// components ("m.kim" stops in "examples/m.kim").
bool Watcher::stops_here(const State& state, const LineEvent& event) {
    // Neither a line its block passes over nor the end of a block is a place to stop, even when
    // stepping.
    if (event.kind == LineKind::passed_over || event.kind == LineKind::closes_block) return false;
    const Origin* origin = state.origin;
    if (origin == nullptr) return false;
    if (stepping_) return true;
    // The mark holds as long as statements come from the place left with "c", and the first one
    // from elsewhere clears it. A breakpoint on a loop's line can therefore stop again at the next
    // turn if another line ran in between.
    if (passed_file_ != nullptr) {
        if (origin->place.line == passed_line_ && std::strcmp(origin->place.file, passed_file_) == 0) return false;
        passed_file_ = nullptr;
    }
    const std::string file = origin->place.file;
    for (const Breakpoint& stop : settings_.stops) {
        if (stop.line != origin->place.line) continue;
        const std::string& wanted = stop.file.empty() ? script_ : stop.file;
        if (file == wanted) return true;
        // The ending must start right after a '/', so that a name never matches half a component.
        // With "examples/m.kim" (14 characters) and "m.kim" (5), the comparison starts at index 9
        // and index 8 must be the slash; "am.kim" fails that test.
        if (file.size() > wanted.size() && file.compare(file.size() - wanted.size(), wanted.size(), wanted) == 0 &&
            file[file.size() - wanted.size() - 1] == '/') {
            return true;
        }
    }
    return false;
}

void Watcher::before(State& state, const LineEvent& event) {
    bool stop = stops_here(state, event);
    // Lines passed over push no decision, and after() returns early for them, so both sides of the
    // stack stay level.
    if (event.kind != LineKind::passed_over) {
        // The vector grows only when statements nest deeper than before; otherwise an entry left
        // by an earlier statement is used again.
        if (decided_ == decisions_.size()) decisions_.emplace_back();
        Decision& decision = decisions_[decided_++];
        if (event.command != nullptr) {
            decision_before(state, *event.command, event.line, decision);
        } else {
            // A reused entry still holds an earlier statement's decision, which after() would show
            // for this one if it were not emptied.
            decision.compared.clear();
            decision.reads.clear();
        }
    }
    if (settings_.json) {
        if (event.kind == LineKind::passed_over) return;
        if (depth_ == texts_.size()) texts_.emplace_back();
        std::string& text = texts_[depth_++];
        text.assign(event.line);
        trim(text.data());
        text.resize(std::strlen(text.c_str()));
        if (stop) {
            // Set before waiting, since the command read next may be "c", whose run_on must have
            // the last word. A stop at a breakpoint thus becomes stepping until then.
            stepping_ = true;
            write_json(state, text.c_str(), true);
            wait_for_tool(state);
        }
        return;
    }
    // With breakpoints alone, nothing is written until one of them is reached.
    if (!settings_.trace && !stop) return;
    show_statement(state, event, stop);
    if (stop) {
        stepping_ = true;
        wait_for_command(state);
    }
}

void Watcher::after(State& state, const LineEvent& event) {
    if (event.kind == LineKind::passed_over) return;
    // Takes the entry pushed by the matching before(). Lowering the counter does not destroy it,
    // so the reference holds while this report is written. With nothing pushed, an empty decision
    // stands in.
    const Decision& decision = decided_ > 0 ? decisions_[--decided_] : nothing_decided_;
    if (settings_.json) {
        report_step(state, decision);
        return;
    }
    // While running on after "c" without a trace, changes are not reported and known_ is left as
    // it was. The next report then shows the net difference: a variable going from 1 to 2 to 3
    // meanwhile appears once, as 3.
    if (settings_.trace || stepping_) {
        report_changes(state);
        show_decision(state, decision);
    }
}

// "  → 13 >= 18 : faux → ..." after a condition, "  → lu : a = 3, b = 4" after a calculation.
void Watcher::show_decision(const State& state, const Decision& decision) {
    said_.clear();
    if (!decision.compared.empty()) {
        append_condition_outcome(said_, decision, state.blocks.last_condition != 0);
    } else if (!decision.reads.empty()) {
        said_.assign("lu : ").append(reads_text(decision));
    }
    if (said_.empty()) return;
    flush_output();
    step_.assign("  → ");
    append_visible_text(step_, said_);
    step_ += '\n';
    std::fwrite(step_.data(), 1, step_.size(), out_);
}

namespace {

// "+ s.ki:3: kiv.f › ki.console('a')": the trace's line, built in `line` (its
// buffer kept from statement to statement) and written at once.
void trace_line(std::string& line, const Origin* origin, const LineEvent& event) {
    bool passed = event.kind == LineKind::passed_over;
    line.assign(passed ? "- " : "+ ");
    if (origin != nullptr) {
        append_visible_text(line, origin->place.file);
        // The largest 64-bit number has 20 digits, so the buffer is big enough and the
        // conversion's error can be ignored.
        char number[24];
        auto [end, error] = std::to_chars(number, number + sizeof number, origin->place.line);
        (void)error;
        line += ':';
        line.append(number, end);
    } else {
        line += '?';
    }
    line += ": ";
    if (origin != nullptr && origin->function != nullptr) {
        append_visible_text(line, origin->function);
        line += " › ";
    }
    append_visible_text(line, trimmed_view(event.line));
    if (passed) line += "   (bloc ignoré)";
    line += '\n';
}

}  // namespace

// Without a stop this writes the single trace line; at a stop it writes the fuller form, with the
// chain of calls below it.
void Watcher::show_statement(const State& state, const LineEvent& event, bool stop) {
    flush_output();
    const Origin* origin = state.origin;
    if (!stop) {
        // The trace: "+" for what runs, "-" for a line its block passes over.
        trace_line(step_, origin, event);
        std::fwrite(step_.data(), 1, step_.size(), out_);
        return;
    }
    std::string where = origin != nullptr ? visible_text(place_text(origin->place)) : "?";
    std::string function = origin != nullptr && origin->function != nullptr ? visible_text(origin->function) + " › " : "";
    std::string text = visible_text(trimmed_copy(event.line));
    // The colour codes are added around text already passed through visible_text, which would
    // otherwise make them visible instead of letting the terminal act on them.
    const char* on = settings_.highlight ? "\033[1;7m" : "";
    const char* off = settings_.highlight ? "\033[0m" : "";
    std::fprintf(out_, "▶ %s: %s%s%s%s\n", where.c_str(), on, function.c_str(), text.c_str(), off);
    // The calls in progress, innermost first.
    for (const Origin* frame = origin; frame != nullptr && frame->function != nullptr; frame = frame->caller) {
        std::string called = frame->caller != nullptr ? " ← appelée en " + visible_text(place_text(frame->caller->place)) : "";
        std::fprintf(out_, "  dans %s (définie en %s)%s\n", visible_text(frame->function).c_str(),
                     visible_text(place_text(frame->place)).c_str(), called.c_str());
    }
}

// Returning lets the statement run; "v", the help and unknown words ask again, and "q" or the end
// of input leaves by throwing RunEnded.
void Watcher::wait_for_command(const State& state) {
    if (!help_shown_) {
        std::fputs("  (Entrée : pas suivant · v : variables · c : continuer · q : quitter · aide)\n", out_);
        help_shown_ = true;
    }
    while (true) {
        std::fputs("pas> ", out_);
        // The prompt has no newline, so it has to be flushed before the read blocks.
        std::fflush(out_);
        std::string command;
        if (!read_line(command)) {
            // Ctrl-D: nothing more will be typed, so the run ends here.
            // The read itself ends the line at a terminal.
            std::fputs("⏹️ Fin de l'entrée : programme arrêté.\n", out_);
            throw RunEnded{};
        }
        std::string word = trimmed_copy(command.c_str());
        // Enter leaves stepping_ on, hence the stop at the next statement.
        if (word.empty()) return;
        if (word == "v") {
            list_variables(state);
        } else if (word == "c") {
            run_on(state);
            return;
        } else if (word == "q") {
            std::fputs("⏹️ Programme arrêté.\n", out_);
            throw RunEnded{};
        } else if (word == "aide" || word == "?" || word == "h") {
            std::fputs(step_help, out_);
        } else {
            std::fprintf(out_, "Commande inconnue « %s » : tapez aide pour la liste.\n", visible_text(word).c_str());
        }
    }
}

void Watcher::list_variables(const State& state) const {
    if (state.variables.empty()) {
        std::fputs("  (aucune variable)\n", out_);
        return;
    }
    for (const Variable& variable : state.variables) {
        std::fprintf(out_, "  %s = %s   (%s)\n", visible_text(variable.name).c_str(), quoted(variable.value).c_str(),
                     number_reading(variable.value).c_str());
    }
}

// Callers must walk the table from index 0 without skipping a variable: an index equal to the size
// of known_ then means a variable not seen before, which is appended and counts as changed.
bool Watcher::note_change(std::size_t index, const Variable& variable) {
    if (index == known_.size()) {
        known_.push_back({variable.name, variable.value});
        return true;
    }
    Known& known = known_[index];
    if (known.value == variable.value && known.name == variable.name) return false;
    // Assigned in place: the strings keep their buffers.
    known.name = variable.name;
    known.value = variable.value;
    return true;
}

void Watcher::report_changes(const State& state) {
    std::size_t index = 0;
    bool flushed = false;
    for (const Variable& variable : state.variables) {
        if (note_change(index++, variable)) {
            // One flush before the first change is enough, and a statement that changed nothing
            // causes none.
            if (!flushed) {
                flush_output();
                flushed = true;
            }
            step_.assign("  ");
            append_visible_text(step_, variable.name);
            step_ += " = '";
            append_visible_text(step_, variable.value);
            step_ += "'\n";
            std::fwrite(step_.data(), 1, step_.size(), out_);
        }
    }
}

void Watcher::report_step(const State& state, const Decision& decision) {
    if (depth_ == 0) {
        write_json(state, "", false, &decision);
        return;
    }
    // Nested statements finish first: if a call sits at index 0 and a line of its body at index 1,
    // the body's line is taken first, then the call's own text.
    --depth_;
    write_json(state, texts_[depth_].c_str(), false, &decision);
}

// One object a line: the statement's place, text, calls under way, block state and
// variables; `stop` marks a statement about to run, which waits for a command line.
void Watcher::write_json(const State& state, const char* text, bool stop, const Decision* decision) {
    const Origin* origin = state.origin;
    std::string& step = step_;
    step.assign(stop ? "{\"stop\":true,\"file\":" : "{\"file\":");
    append_json_string(step, origin != nullptr ? origin->place.file : "");
    step += ",\"line\":";
    step += std::to_string(origin != nullptr ? origin->place.line : 0);
    step += ",\"text\":";
    append_json_string(step, text);
    step += ",\"function\":";
    if (origin != nullptr && origin->function != nullptr) {
        append_json_string(step, origin->function);
    } else {
        step += "null";
    }
    // The calls under way, innermost first, each with the place of the call.
    step += ",\"stack\":[";
    for (const Origin* frame = origin; frame != nullptr && frame->function != nullptr; frame = frame->caller) {
        if (frame != origin) step += ",";
        step += "{\"function\":";
        append_json_string(step, frame->function);
        if (frame->caller != nullptr) {
            step += ",\"file\":";
            append_json_string(step, frame->caller->place.file);
            step += ",\"line\":";
            step += std::to_string(frame->caller->place.line);
        }
        step += "}";
    }
    step += "],\"skipping\":";
    step += state.blocks.skipping ? "true" : "false";
    step += ",\"variables\":{";
    bool first = true;
    std::size_t index = 0;
    for (const Variable& variable : state.variables) {
        // A stop shows them all; with --trace=json-changements a step only the changed.
        bool changed = !settings_.json_changes || note_change(index, variable);
        ++index;
        // note_change has already run by now, at a stop too. The stop object carries every value,
        // so a later step can leave out those that did not change since.
        if (!changed && !stop) continue;
        if (!first) step += ",";
        first = false;
        append_json_string(step, variable.name);
        step += ":";
        append_json_string(step, variable.value);
    }
    step += "}";
    // After a condition or a calculation: what it compared and read, as the trace says it.
    if (decision != nullptr && !decision->compared.empty()) {
        step += ",\"decision\":";
        said_.clear();
        append_condition_outcome(said_, *decision, state.blocks.last_condition != 0);
        append_json_string(step, said_.c_str());
    }
    if (decision != nullptr && !decision->reads.empty()) {
        step += ",\"reads\":{";
        for (std::size_t i = 0; i < decision->reads.size(); ++i) {
            if (i > 0) step += ",";
            append_json_string(step, decision->reads[i].first.c_str());
            step += ":";
            append_json_string(step, decision->reads[i].second.c_str());
        }
        step += "}";
    }
    step += "}\n";
    flush_output();
    std::fputs(step.c_str(), out_);
    // The tool answers a stop only once it has the object; left in the buffer, it would keep both
    // sides waiting for each other.
    std::fflush(out_);
}

// The stepper driven by a tool (the page): after a stop object, one line on standard
// input: empty to run the statement, "c" to run on to the next --arret, "q" to end.
void Watcher::wait_for_tool(const State& state) {
    // Words other than "q" and "c" act like an empty line: the statement runs and stepping goes
    // on. The end of input ends the run.
    std::string command;
    if (!read_line(command)) throw RunEnded{};
    std::string word = trimmed_copy(command.c_str());
    if (word == "q") throw RunEnded{};
    if (word == "c") run_on(state);
}

void Watcher::run_on(const State& state) {
    stepping_ = false;
    if (state.origin == nullptr) return;
    // Keeps the pointer, not a copy, so the file name must outlive the mark; stops_here compares
    // its characters, not the address.
    passed_file_ = state.origin->place.file;
    passed_line_ = state.origin->place.line;
}
