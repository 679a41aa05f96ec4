// What the page asks of the interpreter's own readers, in a module that runs no
// program: the checker's findings and outline of a file (for the lint marks and the
// completion), one command's --aide entry (for the hover help), and for the exercises
// a .kex file as read and the first difference of a test's output. Each answer is
// JSON or text, kept until the next call.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/command_table.h"
#include "base/help_pointer.h"
#include "base/json.h"
#include "check/checker.h"
#include "check/text.h"
#include "exercise/difference.h"
#include "exercise/exercise.h"
#include "exercise/intake.h"
#include "exercise/handin.h"
#include "exercise/intake.h"
#include "exercise/kex.h"
#include "exercise/report.h"
#include "exercise/sandbox.h"
#include "help/help.h"
#include "interp/dispatcher.h"
#include "interp/state.h"
#include "rules/line.h"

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

// The texts of one statement line (trimmed, a view into the line) as its row reads
// them: each a piece the row's own cutting gives that begins and ends with a quote,
// so an apostrophe inside a text stays in it ('Je m'appelle Tom').
template <typename Found>
void texts_of_statement(const Command& row, std::string_view line, Found&& found) {
    using check::trim_view;
    auto quoted = [&](std::string_view piece) {
        piece = trim_view(piece);
        if (check::quoted_raw(piece)) found(piece);
    };
    auto each_comma_piece = [&](std::string_view arguments) {
        for (std::string_view piece : check::split_all(arguments, ',')) quoted(piece);
    };
    std::string_view arguments, first, rest;
    switch (row.arguments) {
    case Arguments::variable: {
        // The handler keeps what follows '=' whole, its first and last characters dropped.
        std::size_t equals = line.find('=');
        std::string_view value = equals == std::string_view::npos ? std::string_view() : trim_view(line.substr(equals + 1));
        if (!value.empty() && value.front() == '\'') found(value);
        return;
    }
    case Arguments::call:
        each_comma_piece(call_parts(line).arguments);
        return;
    case Arguments::none:
    case Arguments::block_word:
    case Arguments::bare_draw:
        return;
    default:
        break;
    }
    if (!check::argument_view(line, arguments)) return;
    switch (row.arguments) {
    case Arguments::console:
        for_each_console_piece(arguments, [&](const ConsolePiece& piece) {
            if (piece.quoted) quoted(piece.raw);
            return true;
        });
        break;
    case Arguments::input:
    case Arguments::function:
        if (check::split_comma(arguments, first, rest)) quoted(rest);
        break;
    case Arguments::module:
    case Arguments::package:
    case Arguments::c_snippet:
        quoted(arguments);
        break;
    case Arguments::condition:
    case Arguments::while_loop: {
        Comparison comparison = comparison_at(arguments);
        if (comparison.at == std::string_view::npos) {
            quoted(arguments);
        } else {
            quoted(arguments.substr(0, comparison.at));
            quoted(arguments.substr(comparison.at + comparison.length));
        }
        break;
    }
    default:
        // Read by the handler alone: the pieces between its commas.
        each_comma_piece(arguments);
        break;
    }
}

// UTF-16 units of the UTF-8 bytes `text` (a 4-byte sequence is two), for the editor's offsets.
std::size_t utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

// {"findings":[{file,line,column,length,severity,message,command,fixes}...],
//  "functions":[{name,file,line}...], "variables":[...]} for `text` checked as file
// `name`, `length` bytes long (a NUL inside is part of it, as a file on the disk holds
// one); the modules it names are read from the module's file system.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_check(const char* name, const char* text, int length) {
    PageTools& kept = tools();
    std::string out = "{\"findings\":[";
    bool first = true;
    Outline outline;
    check_source(
        *kept.state, name, std::string_view(text, length < 0 ? 0 : static_cast<std::size_t>(length)), disk_reader(),
        [&](const Finding& finding) {
            if (!first) out += ',';
            first = false;
            out += "{\"file\":";
            out += json_string(finding.file);
            out += ",\"line\":" + std::to_string(finding.line) + ",\"column\":" + std::to_string(finding.column) +
                   ",\"length\":" + std::to_string(finding.length) + ",\"severity\":\"" +
                   (finding.severity == Severity::error ? "erreur" : "avertissement") + "\",\"message\":";
            out += json_string(help_for_place(finding.message, HelpPlace::page));
            out += ",\"command\":";
            out += json_string(finding.command);
            // The sure mends, as the language server offers them: [{title,edits:[{line,column,length,text}]}].
            out += ",\"fixes\":[";
            for (std::size_t i = 0; i < finding.fixes.size(); ++i) {
                const FindingFix& fix = finding.fixes[i];
                out += i > 0 ? ",{\"title\":" : "{\"title\":";
                out += json_string(fix.title) + ",\"edits\":[";
                for (std::size_t j = 0; j < fix.edits.size(); ++j) {
                    const FindingEdit& edit = fix.edits[j];
                    if (j > 0) out += ',';
                    out += "{\"line\":" + std::to_string(edit.line) + ",\"column\":" + std::to_string(edit.column) +
                           ",\"length\":" + std::to_string(edit.length) + ",\"text\":" + json_string(edit.text) + '}';
                }
                out += "]}";
            }
            out += "]}";
        },
        &outline);
    out += ']';
    append_entries(out, "functions", outline.functions);
    append_entries(out, "variables", outline.variables);
    out += '}';
    kept.answer = std::move(out);
    return kept.answer.c_str();
}

// The texts of the file `text` as the interpreter reads them, for the editor's colours:
// [[line, from, to]...], the line from 0 and the columns in UTF-16 units, quotes
// included. Comments, blank lines and block lines hold none. A `module` (.kim) is read
// as the loader reads it: a definition's code is its text, any other line is ignored.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_texts(const char* text, int module) {
    PageTools& kept = tools();
    std::string out = "[";
    std::string_view rest(text);
    for (std::size_t number = 0;; ++number) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        auto found = [&](std::string_view piece) {
            std::size_t from = utf16_units(line.substr(0, static_cast<std::size_t>(piece.data() - line.data())));
            if (out.size() > 1) out += ',';
            out += "[" + std::to_string(number) + "," + std::to_string(from) + "," + std::to_string(from + utf16_units(piece)) +
                   "]";
        };
        std::string statement(line);
        LineKind kind{};
        const Command* row = nullptr;
        std::string_view arguments, name, code;
        if (module != 0) {
            if (is_definition_line(line) && check::argument_view(line, arguments) && check::split_comma(arguments, name, code)) {
                code = check::trim_view(code);
                if (check::quoted_raw(code)) found(code);
            }
        } else if (decide_line(*kept.state, statement.data(), kind, row) && kind == LineKind::statement && row != nullptr) {
            texts_of_statement(*row, check::trim_view(line), found);
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    out += ']';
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

// The .kex file at `path` (the tools' own file system) read as `kivo --exercice` reads
// one: its bytes as they are (invalid UTF-8 is refused, not mended by a decoder) and
// the same size limit; a file that cannot be read gives line 0 and the reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_exercise_file(const char* path) {
    PageTools& kept = tools();
    std::string text;
    std::string reason;
    Exercise exercise;
    KexError error;
    if (!read_class_file(path, MAX_EXERCISE_BYTES, text, reason)) {
        error.line = 0;
        error.message = "impossible de lire l'exercice : " + reason;
        kept.answer = kex_error_json(error);
    } else {
        kept.answer = parse_exercise(text, exercise, error) ? exercise_json(exercise) : kex_error_json(error);
    }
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

// The pupils' copy of the exercise `text` (what `kivo --distribuer` writes), or "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_distribute(const char* text) {
    PageTools& kept = tools();
    Exercise exercise;
    KexError error;
    kept.answer = parse_exercise(text, exercise, error) ? distributed_text(exercise) : std::string();
    return kept.answer.c_str();
}

// A hand-in for the exercise `text` (« Rendre »): {"nom":"Dupont_Lea-03_saluer.ki","texte":"..."},
// or "" for an exercise that cannot be read. `modules` holds each module as its name, a
// line break, its length in bytes, a line break and its text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_handin(const char* text, const char* key, const char* pupil,
                                                             const char* program, const char* modules, const char* date,
                                                             const char* last_check, int checks, int hints) {
    PageTools& kept = tools();
    Exercise exercise;
    KexError error;
    kept.answer.clear();
    if (!parse_exercise(text, exercise, error)) return kept.answer.c_str();
    HandIn handin{pupil, exercise.title, public_digest(exercise), date, last_check, checks, hints, program, {}};
    std::string rest = modules;
    while (!rest.empty()) {
        std::size_t name_end = rest.find('\n');
        std::size_t size_end = name_end == std::string::npos ? std::string::npos : rest.find('\n', name_end + 1);
        if (size_end == std::string::npos) break;
        std::size_t size = std::strtoul(rest.substr(name_end + 1, size_end - name_end - 1).c_str(), nullptr, 10);
        if (size > rest.size() - size_end - 1) break;
        handin.modules.push_back({rest.substr(0, name_end), rest.substr(size_end + 1, size)});
        rest.erase(0, size_end + 1 + size);
    }
    kept.answer = "{\"nom\":" + json_string(handin_file_name(pupil, key)) + ",\"texte\":" + json_string(write_handin(handin)) + "}";
    return kept.answer.c_str();
}

namespace {

// The class the page grades lies in this folder, one entry per path the teacher gave.
constexpr const char* CLASS_FOLDER = "/corriger";

// The archives the page unzipped, under /archives: "liste" holds, for each, its number,
// a line break, the length of its path, a line break and the path; /archives/N/entrees
// holds, for each entry, its kinds (d folder, l link, r regular, u unreadable), the
// length of its name and the name, each after a line break; /archives/N/I its data;
// /archives/N/arret the letter of why the rest was left (n entries, o bytes, a damaged).
std::vector<std::string> framed(const std::string& text, std::size_t per_item) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < text.size()) {
        for (std::size_t k = 0; k + 1 < per_item && pos < text.size(); ++k) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) return fields;
            fields.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) return fields;
        std::size_t length = std::strtoul(text.substr(pos, end - pos).c_str(), nullptr, 10);
        pos = end + 1;
        if (length > text.size() - pos) return fields;
        fields.push_back(text.substr(pos, length));
        pos += length;
    }
    return fields;
}

std::string whole(const std::string& path) {
    std::string text;
    std::string reason;
    read_class_file(path, MAX_ARCHIVE_BYTES, text, reason);
    return text;
}

bool unzipped(const std::string& path, ArchiveRead& read) {
    std::vector<std::string> list = framed(whole("/archives/liste"), 2);
    for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
        if (list[k + 1] != path) continue;
        const std::string folder = "/archives/" + list[k] + "/";
        std::vector<std::string> entries = framed(whole(folder + "entrees"), 2);
        for (std::size_t e = 0; e + 1 < entries.size(); e += 2) {
            ArchiveEntry entry;
            const std::string& kinds = entries[e];
            entry.name = entries[e + 1];
            entry.directory = kinds.find('d') != std::string::npos;
            entry.link = kinds.find('l') != std::string::npos;
            entry.regular = kinds.find('r') != std::string::npos;
            entry.unreadable = kinds.find('u') != std::string::npos;
            if (entry.regular && archive_entry_to_read(entry.name)) entry.data = whole(folder + std::to_string(e / 2));
            read.entries.push_back(std::move(entry));
        }
        std::string stop = whole(folder + "arret");
        read.stopped = stop == "n" ? ArchiveStop::entries : stop == "o" ? ArchiveStop::bytes : stop == "a" ? ArchiveStop::damaged : ArchiveStop::none;
        return true;
    }
    return false;
}

struct ClassRequest {
    Exercise exercise;
    Intake intake;
    std::vector<GradedCopy> copies;
};

// The class as kivo --corriger takes it in, run from CLASS_FOLDER: `roots` holds the
// paths given, one a line, as the teacher would name them there.
bool read_class(const char* text, const char* roots, ClassRequest& request) {
    KexError error;
    if (!parse_exercise(text, request.exercise, error)) return false;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(CLASS_FOLDER) != 0) return false;
    request.intake.read_archive = unzipped;
    std::string rest = roots;
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t end = rest.find('\n', pos);
        if (end == std::string::npos) end = rest.size();
        if (end > pos) take_in(rest.substr(pos, end - pos), request.intake);
        pos = end + 1;
    }
    request.copies = prepare_class(request.intake, public_digest(request.exercise));
    return chdir(here) == 0;
}

}  // namespace

// The copies of a class to run: {"tests":N,"copies":[{"chemin":"...","programme":"...",
// "fichiers":[{"nom","contenu"}]} or {"chemin":"...","illisible":"..."}]}, or "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_class(const char* text, const char* roots) {
    PageTools& kept = tools();
    ClassRequest request;
    kept.answer.clear();
    if (!read_class(text, roots, request)) return kept.answer.c_str();
    std::string out = "{\"tests\":" + std::to_string(request.exercise.tests.size()) + ",\"copies\":[";
    for (std::size_t c = 0; c < request.copies.size(); ++c) {
        const GradedCopy& copy = request.copies[c];
        out += std::string(c > 0 ? "," : "") + "{\"chemin\":" + json_string(copy.file.path);
        if (!copy.file.unreadable.empty()) {
            out += ",\"illisible\":" + json_string(copy.file.unreadable) + "}";
            continue;
        }
        out += ",\"programme\":" + json_string(copy.program) + ",\"fichiers\":[";
        std::vector<ExerciseFile> files = files_beside(request.exercise, copy);
        for (std::size_t f = 0; f < files.size(); ++f) {
            out += std::string(f > 0 ? "," : "") + "{\"nom\":" + json_string(files[f].name) + ",\"contenu\":" + json_string(files[f].contents) + "}";
        }
        out += "]}";
    }
    kept.answer = out + "]}";
    return kept.answer.c_str();
}

// The class's report once every run is over, in the form `kind` names ("tableau" with
// the class view, "csv", "tableur", "html"): the same bytes as kivo --corriger. For the
// copy c and the test t, `ends` holds one letter (e ended, t still running at the
// limit, b too talkative, n not started) and /resultats/c-t.out and .err the bytes it
// wrote on standard output and standard error.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivo_page_class_report(const char* text, const char* roots, const char* ends,
                                                                   const char* kind) {
    PageTools& kept = tools();
    ClassRequest request;
    kept.answer.clear();
    if (!read_class(text, roots, request)) return kept.answer.c_str();
    const std::size_t tests = request.exercise.tests.size();
    std::string letters = ends;
    std::size_t next = 0;
    auto bytes = [](const std::string& path, std::size_t most) {
        std::string got;
        std::string reason;
        read_class_file(path, most, got, reason);
        return got;
    };
    for (std::size_t c = 0; c < request.copies.size(); ++c) {
        GradedCopy& copy = request.copies[c];
        if (!copy.file.unreadable.empty()) continue;
        copy.verdicts.resize(tests);
        for (std::size_t t = 0; t < tests; ++t, ++next) {
            RunResult run;
            char letter = next < letters.size() ? letters[next] : 'n';
            std::string place = "/resultats/" + std::to_string(c) + "-" + std::to_string(t);
            run.end = letter == 'e' ? RunEnd::exited : letter == 't' ? RunEnd::timed_out
                      : letter == 'b' ? RunEnd::too_talkative : RunEnd::not_started;
            if (run.end == RunEnd::not_started) run.detail = "impossible de lancer l'interpréteur";
            if (run.end == RunEnd::exited) run.output = bytes(place + ".out", RunLimits{}.output_bytes);
            run.explanations = bytes(place + ".err", 64 * EXPLANATION_BYTES).substr(0, EXPLANATION_BYTES);
            copy.verdicts[t] = judge(run, request.exercise.tests[t]);
        }
    }
    const RunLimits limits;
    const ClassReport report{request.exercise, request.copies, request.intake.skipped, limits};
    std::string form = kind;
    if (form == "csv" || form == "tableur") {
        kept.answer = class_csv(report, form == "tableur");
    } else if (form == "html") {
        kept.answer = class_html(report);
    } else {
        kept.answer = class_table(report) + class_details(report);
    }
    return kept.answer.c_str();
}
