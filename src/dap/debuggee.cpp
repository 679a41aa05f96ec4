/*
 * Decides before each statement whether the script pauses, and holds it there until a command lets
 * it go on. Each call to before first drains waiting commands without blocking, then compares the
 * statement's file, line and call depth with the step mode and breakpoints. A stop sends one JSON
 * line, then blocks reading commands until apply returns true. The mode, the depth of the last
 * stop and the place just left carry over from one statement to the next. RunEnded is thrown to
 * end the run on quit or a lost pipe.
 */
#include "dap/debuggee.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "app/trace.h"
#include "base/json.h"
#include "base/platform.h"

namespace dap {

namespace {

// Breakpoints come as {"path":[1,2],...}: read here without a JSON library, since the
// adapter writes them (paths as JSON strings with \" and \\ escaped, lines as digits).
std::map<std::string, std::set<unsigned long long>> parse_breakpoints(std::string_view text) {
    std::map<std::string, std::set<unsigned long long>> out;
    std::size_t at = 0;
    while (true) {
        at = text.find('"', at);
        if (at == std::string_view::npos) break;
        std::string path;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // The backslash is dropped and the character after it is taken literally, so an
            // escaped quote doesn't end the path.
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            path += text[at];
        }
        std::size_t open = text.find('[', at);
        std::size_t close = text.find(']', open);
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        auto& lines = out[path];
        unsigned long long line = 0;
        bool digits = false;
        // The closing bracket is visited too, because a number is stored only when a non-digit
        // follows it: in [3,12] the comma stores 3 and the bracket stores 12.
        for (std::size_t i = open + 1; i <= close; ++i) {
            if (text[i] >= '0' && text[i] <= '9' && line < 1000000000ULL) {
                line = line * 10 + static_cast<unsigned>(text[i] - '0');
                digits = true;
            } else {
                if (digits) lines.insert(line);
                line = 0;
                digits = false;
            }
        }
        at = close + 1;
    }
    return out;
}

}  // namespace

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, otherwise the loop could spin without progress.
        if (wrote <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

std::string absolute_path(const std::string& folder, const std::string& path) {
    std::filesystem::path full(path);
    if (full.is_relative()) full = std::filesystem::path(folder) / full;
    // Works on the text alone, without resolving symbolic links: folder /w and path ../lib/./a
    // give /lib/a. Breakpoints are looked up by this exact string.
    return full.lexically_normal().string();
}

Debuggee::Debuggee(int events, int commands, std::string folder, bool stop_on_entry)
    : events_(events), commands_(commands), folder_(std::move(folder)), mode_(stop_on_entry ? Mode::step_in : Mode::run) {}

bool Debuggee::read_command(std::string& line, bool wait) {
    while (true) {
        // One read may bring several commands or part of one; whatever follows the newline stays
        // in buffer_ for later calls.
        std::size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return true;
        }
        if (!wait) {
            // A zero timeout only asks whether input is there, so a running script is not held up.
            pollfd ready{commands_, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0) return false;
        }
        char chunk[4096];
        ssize_t got = ::read(commands_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // The adapter went away: the run ends as if it said quit.
        if (got <= 0) throw RunEnded{};
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

bool Debuggee::apply(const std::string& command) {
    if (command.rfind("breakpoints ", 0) == 0) {
        // The whole map is replaced, so a file left out of the new command loses its breakpoints.
        breakpoints_ = parse_breakpoints(std::string_view(command).substr(12));
        return false;
    }
    if (command == "pause") {
        pause_ = true;
        return false;
    }
    if (command == "quit") throw RunEnded{};
    if (command == "continue") mode_ = Mode::run;
    else if (command == "next") mode_ = Mode::next;
    else if (command == "stepIn") mode_ = Mode::step_in;
    else if (command == "stepOut") mode_ = Mode::step_out;
    else return false;
    return true;
}

bool Debuggee::stops_here(const State& state, const std::string& file, std::size_t depth) {
    unsigned long long line = state.origin->place.line;
    // Without this, resuming could stop again at once on the same line. The first statement
    // elsewhere clears the mark, and the line can then stop the run again.
    if (!passed_file_.empty()) {
        if (line == passed_line_ && file == passed_file_) return false;
        passed_file_.clear();
    }
    switch (mode_) {
        case Mode::step_in: return true;
        // After a stop at depth 2, next skips statements at depth 3 and stops at 2 or less, while
        // stepOut waits for 1 or less. Where stepping doesn't stop, breakpoints still can.
        case Mode::next: if (depth <= depth_) return true; break;
        case Mode::step_out: if (depth < depth_) return true; break;
        case Mode::run: break;
    }
    auto found = breakpoints_.find(file);
    return found != breakpoints_.end() && found->second.count(line) != 0;
}

void Debuggee::before(State& state, const LineEvent& event) {
    if (event.kind == LineKind::passed_over || event.kind == LineKind::closes_block || state.origin == nullptr) return;
    std::string line;
    while (read_command(line, false)) apply(line);
    std::size_t depth = 0;
    // Top-level code has depth 0, and each function under way adds one.
    for (const Origin* frame = state.origin; frame != nullptr && frame->function != nullptr; frame = frame->caller) ++depth;
    std::string file = absolute_path(folder_, state.origin->place.file);
    const char* reason = nullptr;
    if (first_ && mode_ == Mode::step_in) reason = "entry";
    else if (pause_) reason = "pause";
    else if (stops_here(state, file, depth)) reason = mode_ == Mode::run ? "breakpoint" : "step";
    first_ = false;
    if (reason == nullptr) return;
    // Cleared before commands are read, so a pause that arrives during this stop stays pending for
    // the next statement.
    pause_ = false;
    depth_ = depth;
    report(state, reason);
    do {
        read_command(line, true);
    } while (!apply(line));
    passed_file_ = file;
    passed_line_ = state.origin->place.line;
}

void Debuggee::report(const State& state, const char* reason) {
    // What the script printed comes before the stop that follows it.
    flush_output();
    std::string out = "{\"reason\":" + json_string(reason) + ",\"frames\":[";
    const Origin* origin = state.origin;
    auto frame = [&](const char* name, const Place& place, bool first) {
        if (!first) out += ",";
        out += "{\"name\":" + json_string(name) + ",\"file\":" + json_string(absolute_path(folder_, place.file).c_str()) +
               ",\"line\":" + std::to_string(place.line) + "}";
    };
    frame(origin->function != nullptr ? origin->function : "script", origin->place, true);
    // Each caller is paired with the place it has reached: if the script calls f and f calls g,
    // the frames are g, f, script.
    for (const Origin* call = origin; call != nullptr && call->function != nullptr && call->caller != nullptr;
         call = call->caller) {
        const Origin* caller = call->caller;
        frame(caller->function != nullptr ? caller->function : "script", caller->place, false);
    }
    out += "],\"variables\":[";
    bool first = true;
    for (const Variable& variable : state.variables) {
        if (!first) out += ",";
        first = false;
        out += "{\"name\":" + json_string(variable.name) + ",\"value\":" + json_string(variable.value) +
               ",\"reading\":" + json_string(number_reading(variable.value).c_str()) + "}";
    }
    out += "]}\n";
    if (!write_all(events_, out)) throw RunEnded{};
}

}  // namespace dap
