// libFuzzer target of the checker (make fuzz-check), also replayed over its corpus by
// fuzz_check_replay in the tests.
//
// One input is three files cut at its first two \x01 bytes: the script s.ki, the
// module every ki.lire.module names, and the C source every ki.package.charge names
// (served by the reader: nothing is read from the disk). Every finding must lie
// inside its file: a known file, a line it has, a column within that line (one past
// its end at most), a length of at least one; the script's findings come first, in
// order of line and column. Each of the first lines is also judged on its own, as the
// explanations do, against a state that the script's first lines filled.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "check/checker.h"
#include "interp/dispatcher.h"

namespace {

[[noreturn]] void broken(const Finding& finding, const char* why) {
    std::fprintf(stderr, "fuzz_check: %s: %s:%zu:%zu (%zu) %s\n", why, finding.file.c_str(), finding.line,
                 finding.column, finding.length, finding.message.c_str());
    std::abort();
}

// The lines of a file as the checker cuts them: at each newline, a last line without one.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        lines.push_back(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    }
    return lines;
}

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

const State& table_state() {
    static const std::unique_ptr<State> state = [] {
        auto made = std::make_unique<State>();
        install_kivo_commands(*made);
        return made;
    }();
    return *state;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The explanations' judging runs nothing, but a stray print must not flood the log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (std::size_t i = 0; i < 2; ++i) {
        std::size_t cut = input.find('\x01');
        parts[i] = input.substr(0, cut);
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    parts[2] = input;
    const std::string script(parts[0]), module(parts[1]), c_source(parts[2]);

    std::map<std::string, std::string_view> served;  // every file a finding may name
    served["s.ki"] = script;
    SourceReader read = [&](const std::string& path) -> std::optional<std::string> {
        bool is_module = path.size() >= 4 && path.compare(path.size() - 4, 4, ".kim") == 0;
        bool is_c = path.size() >= 2 && path.compare(path.size() - 2, 2, ".c") == 0;
        if (!is_module && !is_c) return std::nullopt;
        served[path] = is_module ? std::string_view(module) : std::string_view(c_source);
        return std::string(is_module ? module : c_source);
    };
    const Finding* last = nullptr;
    Finding previous;
    bool first_file_done = false;
    check_source(table_state(), "s.ki", script, read, [&](const Finding& finding) {
        auto file = served.find(finding.file);
        if (file == served.end()) broken(finding, "unknown file");
        std::vector<std::string_view> lines = lines_of(file->second);
        if (finding.line < 1 || finding.line > lines.size()) broken(finding, "line outside the file");
        if (finding.column < 1 || finding.column > characters(lines[finding.line - 1]) + 1) {
            broken(finding, "column outside the line");
        }
        if (finding.length < 1) broken(finding, "empty length");
        if (finding.message.empty()) broken(finding, "no message");
        if (finding.file != "s.ki") first_file_done = true;
        if (finding.file == "s.ki" && first_file_done) broken(finding, "the script's findings after another file's");
        // Only the script is read once: a module loaded twice is checked twice.
        if (last != nullptr && previous.file == finding.file && finding.file == "s.ki" &&
            (finding.line < previous.line || (finding.line == previous.line && finding.column < previous.column))) {
            broken(finding, "out of order");
        }
        previous = finding;
        last = &previous;
    });

    // One line at a time against a state the script's first lines set up.
    auto state = std::make_unique<State>();
    install_kivo_commands(*state);
    std::vector<std::string_view> lines = lines_of(script);
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i) {
        for (const Finding& finding : check_line_now(*state, lines[i], i + 1)) {
            if (finding.line != i + 1 || finding.length < 1 || finding.message.empty()) broken(finding, "line now");
        }
        // Only the assignments change what the next line is judged against: nothing else runs.
        if (lines[i].find("ki.variable") != std::string_view::npos && lines[i].size() < 200 &&
            lines[i].find_first_of("{}") == std::string_view::npos) {
            std::string copy(lines[i].substr(0, lines[i].find('\0')));
            const Command* row = find_command(*state, copy.c_str());
            if (row != nullptr && std::string_view(row->name) == "ki.variable") interpret_line(*state, copy.data());
        }
    }
    return 0;
}
