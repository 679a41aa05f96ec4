// What the page asks of the interpreter's own readers, in a module that runs no
// program: the checker's findings and outline of a file (for the lint marks and the
// completion), one command's --aide entry (for the hover help), and for the exercises
// a .kex file as read and the first difference of a test's output. Each answer is
// JSON or text, kept until the next call.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/command_table.h"
#include "base/json.h"
#include "check/checker.h"
#include "exercise/difference.h"
#include "exercise/exercise.h"
#include "exercise/kex.h"
#include "help/help.h"
#include "interp/state.h"

namespace {

// The one state these calls read: the command table, never a run.
struct PageTools {
    std::unique_ptr<State> state;
    std::string answer;
};

PageTools& tools() {
    static PageTools kept = [] {
        PageTools made{std::make_unique<State>(), {}};
        install_kivo_commands(*made.state);
        return made;
    }();
    return kept;
}

void append_place(std::string& out, const OutlineEntry& entry) {
    out += "{\"name\":";
    out += json_string(entry.name);
    out += ",\"file\":";
    out += json_string(entry.place.file);
    out += ",\"line\":" + std::to_string(entry.place.line) + "}";
}

void append_entries(std::string& out, const char* key, const std::vector<OutlineEntry>& entries) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        append_place(out, entries[i]);
    }
    out += ']';
}

}  // namespace

// {"findings":[{file,line,column,length,severity,message,command}...],
//  "functions":[{name,file,line}...], "variables":[...]} for `text` checked as file
// `name`; the modules it names are read from the module's file system.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_check(const char* name, const char* text) {
    PageTools& kept = tools();
    std::string out = "{\"findings\":[";
    bool first = true;
    Outline outline;
    check_source(
        *kept.state, name, text, disk_reader(),
        [&](const Finding& finding) {
            if (!first) out += ',';
            first = false;
            out += "{\"file\":";
            out += json_string(finding.file);
            out += ",\"line\":" + std::to_string(finding.line) + ",\"column\":" + std::to_string(finding.column) +
                   ",\"length\":" + std::to_string(finding.length) + ",\"severity\":\"" +
                   (finding.severity == Severity::error ? "erreur" : "avertissement") + "\",\"message\":";
            out += json_string(finding.message);
            out += ",\"command\":";
            out += json_string(finding.command);
            out += '}';
        },
        &outline);
    out += ']';
    append_entries(out, "functions", outline.functions);
    append_entries(out, "variables", outline.variables);
    out += '}';
    kept.answer = std::move(out);
    return kept.answer.c_str();
}

// The entry `kivo --aide name` prints, or "" for a name with none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_help(const char* name) {
    PageTools& kept = tools();
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    kept.answer.clear();
    if (out == nullptr) return kept.answer.c_str();
    bool found = print_help_entry(out, name);
    std::fclose(out);
    if (found && buffer != nullptr) kept.answer.assign(buffer, size);
    std::free(buffer);
    return kept.answer.c_str();
}

// The .kex `text` as `kivo --exercice ex.kex --json` prints it (or its error object).
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_exercise(const char* text) {
    PageTools& kept = tools();
    Exercise exercise;
    KexError error;
    kept.answer = parse_exercise(text, exercise, error) ? exercise_json(exercise) : kex_error_json(error);
    return kept.answer.c_str();
}

// A test's verdict: {"same":true}, or {"same":false,"line":N,"text":"..."} with the
// difference as `kivo --exercice` prints it. The output is `length` bytes, NULs and all.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_difference(const char* expected, const char* obtained, int length) {
    PageTools& kept = tools();
    Difference difference = first_difference(expected, std::string(obtained, length > 0 ? static_cast<std::size_t>(length) : 0));
    kept.answer = difference.same ? std::string("{\"same\":true}")
                                  : "{\"same\":false,\"line\":" + std::to_string(difference.line) +
                                        ",\"text\":" + json_string(describe_difference(difference)) + "}";
    return kept.answer.c_str();
}

// What the check of the exercise `text` ends with (the summary, then Bravo or a hint),
// as `kivo --exercice` prints it, for `passed` tests and `failures` failed checks in a row.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_ending(const char* text, int passed, int failures) {
    PageTools& kept = tools();
    Exercise exercise;
    KexError error;
    kept.answer = parse_exercise(text, exercise, error) && passed >= 0
                      ? check_ending(exercise, static_cast<std::size_t>(passed), failures)
                      : std::string();
    return kept.answer.c_str();
}
