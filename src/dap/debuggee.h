#pragma once
// The side of kivo --dap that runs the script: an observer of the dispatcher that stops
// where the adapter asks and tells it, over two pipes of its own (the script keeps its
// standard input and output, which carry only its keyboard and its output).
//
// To the adapter, one JSON object a line at each stop:
//   {"reason":"entry|breakpoint|step|pause","frames":[{"name","file","line"}...],
//    "variables":[{"name","value","reading"}...]}
// frames innermost first, files absolute. From the adapter, one command a line:
//   continue | next | stepIn | stepOut | pause | quit | breakpoints {"/abs/file":[lines]}
// "pause" and "breakpoints" are read between statements too; the others at a stop.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "interp/hooks.h"
#include "interp/state.h"

namespace dap {

// Writes all of `text` to `fd` (again after EINTR); false when the other end is gone.
bool write_all(int fd, std::string_view text);

class Debuggee final : public StatementHooks {
public:
    // `events` and `commands` are the pipes' descriptors; `folder` is where the script's
    // relative paths start (the run's working folder).
    Debuggee(int events, int commands, std::string folder, bool stop_on_entry);
    void before(State& state, const LineEvent& event) override;
    void after(State&, const LineEvent&) override {}

    // Applies one command line; true when it lets the run go on from a stop.
    bool apply(const std::string& command);

private:
    enum class Mode { run, step_in, next, step_out };

    bool stops_here(const State& state, const std::string& file, std::size_t depth);
    void report(const State& state, const char* reason);
    bool read_command(std::string& line, bool wait);

    int events_;
    int commands_;
    std::string folder_;
    std::string buffer_;
    Mode mode_;
    bool pause_ = false;
    bool first_ = true;
    std::size_t depth_ = 0;  // the calls under way at the last stop
    std::map<std::string, std::set<unsigned long long>> breakpoints_;
    // After a stop, its place is passed by until another one runs (a one-line body).
    std::string passed_file_;
    unsigned long long passed_line_ = 0;
};

// The absolute form of a path the script names from `folder`.
std::string absolute_path(const std::string& folder, const std::string& path);

}  // namespace dap
