#include "check/checker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "base/args.h"
#include "base/escapes.h"
#include "base/files.h"
#include "base/input.h"
#include "base/platform.h"
#include "check/line_findings.h"
#include "check/run_tables.h"
#include "check/slip_findings.h"
#include "check/slips.h"
#include "check/text.h"
#include "interp/dispatcher.h"
#include "rules/arguments.h"
#include "rules/line.h"
#include "rules/loaders.h"
#include "rules/names.h"

namespace {

using namespace check;
using std::string;
using std::string_view;

constexpr std::size_t NOWHERE = static_cast<std::size_t>(-1);
// How findings name standard input (kivo --verifier -), as compilers do.
constexpr const char* STDIN_NAME = "<stdin>";

// The interpreter reads a line as a C string: a NUL ends it.
string_view up_to_nul(string_view line) {
    return line.substr(0, line.find('\0'));
}

// The line as the interpreter's readers keep it: its first KEPT_LINE_BYTES, to a NUL.
string_view as_read(string_view line) {
    return up_to_nul(line.substr(0, KEPT_LINE_BYTES));
}

// The next line of `rest` without its newline, as read_input_line cuts them: a last
// line without a newline counts, an empty rest has none.
bool next_line(string_view& rest, string_view& line) {
    if (rest.empty()) return false;
    std::size_t newline = rest.find('\n');
    line = rest.substr(0, newline);
    rest = newline == string_view::npos ? string_view() : rest.substr(newline + 1);
    return true;
}

// Why a regular file that is there could not be read: its rights, else its size (an
// endless file such as /proc/self/pagemap counts as too big) or a read that failed.
string why_regular_unread(const char* path) {
    if (access(path, R_OK) != 0) return "ses droits ne permettent pas de le lire";
    return "il est trop gros ou illisible (kivo lit au plus " + std::to_string(MAX_WHOLE_FILE >> 20) +
           " Mio d'un fichier)";
}

std::size_t characters(string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A finding while the pass runs: the file by its index, and what orders it among the
// findings at the same column (the pass's own, then the end of the file, the reads,
// the calls), as one list sorted after the pass would have ordered them.
enum class Phase { line, end_of_file, read, call };

struct Record {
    std::size_t file;
    std::size_t line;
    std::size_t column;
    std::size_t length;
    Severity severity;
    string message;
    string command;
    Phase phase;
    std::size_t order;
    std::vector<FindingFix> fixes = {};
};

bool before(const Record& a, const Record& b) {
    return std::tie(a.file, a.line, a.column, a.phase, a.order) < std::tie(b.file, b.line, b.column, b.phase, b.order);
}

// Where a statement's text lies: columns count from `origin`, the start of the line read.
struct Place {
    std::size_t file;
    std::size_t line;
    const char* origin;
    // The function whose body holds the statement, or empty for a line of the script.
    string body_of;
    // Nonzero while a body is followed through a call on that line of the script: its
    // statements then read and set variables, and say nothing else again.
    std::size_t call_line = 0;
};

struct Function {
    string name;
    // Within the text that defines it, which stays alive as long as the checker.
    string_view code;
    Place place;
    // The line of the script from which calls find it.
    std::size_t available_from;
};

struct PackageFunction {
    string c_name;
    std::size_t available_from;
    // The C file that defines it.
    string file;
};

// A read in a body followed through a call: said at its place in the body.
struct BodyRead {
    string name;
    std::size_t file;
    std::size_t line;
    std::size_t column;
    std::size_t length;
    string command;
    string function;
    std::size_t call_line;
    std::size_t order;
};

// What the first pass learns for the second: what the run would have set, defined,
// loaded and created by the end of the file, the kiv. names some line calls (what a
// body that nothing calls would refuse is only a warning), and the findings said at
// a place other than the line being read, sorted.
struct Survey {
    std::map<string, std::size_t, std::less<>> assigned;
    std::vector<Function> functions;
    std::vector<PackageFunction> packages;
    std::map<string, string> swallowed;
    std::map<string, std::size_t> databases;
    std::set<string> called;
    // The reads of bodies followed through calls, said at their place in the body.
    std::vector<BodyRead> body_reads;
    std::vector<Record> placed;
};

// The whole check is two passes over the same text. The first learns what the file
// defines and where (the variables, functions and packages, the last open block)
// and says nothing; the second says each finding as its line is read, judged against
// what the first learnt, so that nothing waits for the end of the file. Only the
// findings placed elsewhere than the line being read (in a body followed from a later
// call, at an unclosed block, in a module) wait, and those are bounded by the
// definitions, not by the lines.
class Checker {
public:
    Checker(const State& state, const SourceReader& read, const std::function<void(const Finding&)>& sink)
        : state_(state), read_(read), sink_(sink) {}

    void check(const string& name, string_view text, Outline* outline);
    // One line against the run's state (see check_line_now); `reading`, when given, is
    // the dispatcher's. What the line before set or defined is forgotten first.
    // Its questions to the run's tables are logged in `run`; read_a_file() says whether
    // it read a file besides.
    void check_line_against(RunTables& run, string_view line, std::size_t line_number, const LineReading* reading);
    bool read_a_file() const { return read_a_file_; }

private:
    const State& state_;
    const SourceReader& read_;
    const std::function<void(const Finding&)>& sink_;
    // The names offered for an unknown command, made when one is met: the explanations
    // judge every line that runs with a checker of its own, and most lines need none.
    std::optional<std::vector<string>> command_names_;
    std::vector<string> files_;
    // The files the script names, read once for both passes: their views stay valid.
    std::map<string, std::optional<string>> sources_;
    std::vector<Function> functions_;
    std::vector<PackageFunction> package_functions_;
    std::size_t package_count_ = 0;
    std::size_t module_count_ = 0;
    std::map<string, std::size_t, std::less<>> assigned_;
    // The text a variable holds when a ki.variable line of the script set it last.
    std::map<string, string, std::less<>> known_text_;
    std::set<string> followed_;
    // The script's calls already followed: the function, with how many functions and
    // package functions were there then (the same again changes nothing).
    std::set<std::tuple<string, std::size_t, std::size_t>> followed_calls_;
    // How deep the call being followed is, and whether it went past MAX_CALL_DEPTH.
    int follow_depth_ = 0;
    bool too_deep_ = false;
    // The functions being followed, outermost first: one met again calls itself.
    std::vector<const Function*> following_;
    // The function found calling itself from that call, and whether a block of its
    // cycle may stop it.
    string recursive_;
    bool recursion_guarded_ = false;
    // Names of ki.fonction lines that another command ran instead, with that command.
    std::map<string, string> swallowed_;
    // The databases ki.db lines create, with the first line that does (a body's: the
    // line of its definition); the first pass learns them all.
    std::map<string, std::size_t> databases_;
    std::set<std::tuple<std::size_t, std::size_t, std::size_t>> body_reads_;
    std::size_t line_ = 0;
    bool condition_seen_ = false;
    std::size_t open_block_line_ = 0;
    std::size_t open_block_column_ = 0;
    string open_block_word_;
    // The last ki.alors / ki.autre line of the script written without its '{', and where it ends.
    std::size_t bare_block_line_ = 0;
    std::size_t bare_block_end_ = 0;
    // A '{' alone just after it: the '}' that follows closes nothing, and says nothing.
    bool lone_brace_open_ = false;
    // A file not in UTF-8 is said once, at its first such line.
    bool encoding_said_ = false;
    std::size_t order_ = 0;
    // The script line being read, whole: its length is said in full.
    string_view whole_line_;

    // The first pass: says nothing, and returns what the second needs (survey()).
    bool survey_ = false;
    // The kiv. names a line calls, while the first pass runs.
    std::set<string> calls_;
    std::vector<BodyRead> body_read_list_;
    // What the first pass returned, which the second reads.
    Survey learnt_;
    std::map<string, string> nearest_cache_;
    // The next of learnt_.placed to merge in as the second pass reaches its line.
    std::size_t placed_next_ = 0;
    // The findings of the line being read in the first file, and those of the other files.
    std::vector<Record> line_records_;
    std::vector<Record> other_files_;

    // One line against the run's tables: no blocks, no end of file, nothing followed.
    RunTables* run_ = nullptr;
    bool line_mode() const { return run_ != nullptr; }
    // The line's number in its script, 0 when the caller does not know it.
    std::size_t said_line_ = 0;
    Outline* outline_ = nullptr;
    // A line judged on its own reads the run's tables where they are (its variables
    // change at every line): the members above then hold only what the line itself
    // sets or defines. The names whose text the line changed, the line copied with
    // its NUL, the text and the function handed out from the run's tables.
    std::vector<string> forgotten_;
    string kept_line_;
    bool read_a_file_ = false;
    string run_text_;
    mutable Function run_function_{};

    // Set before this point of the pass (a line on its own: in the run, or by the line).
    bool is_assigned(string_view name) const {
        return assigned_.count(name) != 0 || (line_mode() && run_->has_variable(name));
    }
    // Set by some line of the file (a line on its own: in the run).
    bool assigned_anywhere(string_view name) const {
        return line_mode() ? run_->has_variable(name) : learnt_.assigned.count(name) != 0;
    }
    std::size_t variable_count() const { return assigned_.size() + (line_mode() ? run_->variable_count() : 0); }
    std::vector<string> variable_names() const {
        std::vector<string> names;
        if (line_mode()) {
            for (const Variable& variable : run_->state().variables) names.emplace_back(variable.name);
            // In the order a file's names come, which ties between near names follow.
            std::sort(names.begin(), names.end());
        } else {
            for (const auto& [defined, line] : learnt_.assigned) names.push_back(defined);
        }
        return names;
    }
    // A line judged on its own knows the run's text of a variable it has not changed.
    bool run_text_holds(string_view name) const {
        return line_mode() && std::find(forgotten_.begin(), forgotten_.end(), name) == forgotten_.end();
    }
    const string* known_text(string_view name) {
        auto found = known_text_.find(name);
        if (found != known_text_.end()) return &found->second;
        if (!run_text_holds(name)) return nullptr;
        const char* text = run_->text_of(name);
        if (text == nullptr) return nullptr;
        run_text_ = text;
        return &run_text_;
    }
    std::optional<std::size_t> known_reading(string_view name, TextReading reading) {
        auto found = known_text_.find(name);
        if (found != known_text_.end()) return text_reading(found->second.c_str(), reading);
        if (!run_text_holds(name)) return std::nullopt;
        return run_->reading_of(name, reading);
    }
    void forget_text(string_view name) {
        auto found = known_text_.find(name);
        if (found != known_text_.end()) known_text_.erase(found);
        if (line_mode()) forgotten_.emplace_back(name);
    }

    // In characters, as editors count them: UTF-8 continuation bytes do not start one.
    std::size_t column(const Place& place, const char* at) const {
        return 1 + characters(string_view(place.origin, static_cast<std::size_t>(at - place.origin)));
    }
    // What an editor underlines: the name at `at`, else one character.
    static std::size_t length_at(const char* at) {
        std::size_t length = 0;
        while (at[length] != '\0' && is_name_byte(at[length], WRITTEN_NAME)) ++length;
        return std::max<std::size_t>(1, characters(string_view(at, length)));
    }
    void report(const Place& place, const char* at, Severity severity, string message, string command,
                std::vector<FindingFix> fixes = {}) {
        if (place.call_line != 0 || survey_) return;
        emit({place.file, place.line, column(place, at), length_at(at), in_body(place, severity, message),
              std::move(message), std::move(command), Phase::line, order_++, std::move(fixes)});
    }
    // An error in the body of a function that no line calls fails only if it is called:
    // a warning, which says so.
    Severity in_body(const Place& place, Severity severity, string& message) const {
        if (severity != Severity::error || place.body_of.empty() || line_mode() || learnt_.called.count(place.body_of) != 0) {
            return severity;
        }
        message += " (si " + place.body_of + " est appelée : aucune ligne ne l'appelle)";
        return Severity::warning;
    }
    // One fix per name offered for `written` (at `at`), nearest first.
    std::vector<FindingFix> renamings(const Place& place, const char* at, string_view written,
                                      const std::vector<string>& near) const {
        std::vector<FindingFix> fixes;
        for (const string& name : near) {
            fixes.push_back({"Remplacer par " + name, {{place.line, column(place, at), characters(written), name}}});
        }
        return fixes;
    }
    // The edit that makes `text` (a piece of the line) 'inner', its quotes of another
    // kind replaced; none when the inside holds an apostrophe, which would end it.
    std::vector<FindingFix> requoting(const Place& place, string_view text) const;
    void emit(Record record);
    void flush_first_file(std::size_t up_to_line);
    void say(const Record& record) const;
    void outline(std::vector<OutlineEntry> Outline::*list, const Place& place, string_view name);
    void outline_block(const Place& place, const char* at, const char* opens);

    const std::vector<string>& command_names() {
        if (!command_names_) {
            command_names_.emplace();
            for (const Command& row : state_.commands) {
                if (!is_catch_all_name(row.name)) command_names_->push_back(row.name);
            }
        }
        return *command_names_;
    }
    // The first row named `name`. `found`, the row the dispatcher takes for the line (the
    // first whose name occurs in it), is that row when it bears the name: no walk then.
    const Command* row_named(string_view name, const Command* found) const {
        if (found != nullptr && name == found->name) return found;
        for (const Command& row : state_.commands) {
            if (name == row.name) return &row;
        }
        return nullptr;
    }
    std::size_t add_file(const string& path) {
        files_.push_back(path);
        return files_.size() - 1;
    }
    const std::optional<string>& source(const string& path) {
        // What a file holds is no question the run's tables answer: such a line is judged each time.
        read_a_file_ = true;
        auto found = sources_.find(path);
        if (found == sources_.end()) found = sources_.emplace(path, read_(path)).first;
        return found->second;
    }
    void reset();
    // The first pass over the text: what it learnt, for the second.
    Survey survey(std::size_t index, bool module, string_view text);
    void run_pass(std::size_t index, bool module, string_view text);

    void check_script(string_view text);
    void check_module_file(string_view text, std::size_t file_index, std::size_t script_line);
    void begin_line(std::size_t file_index, std::size_t line);
    void check_line(const Place& place, string_view line, const LineReading* reading = nullptr);
    void check_statement(const Place& place, string_view statement, const Command* row);
    void check_arguments(const Place& place, const Command& row, string_view statement);

    // The line findings' view of the analysis, at one place.
    class At final : public LineContext {
    public:
        At(Checker& checker, const Place& place) : checker_(checker), place_(place) {}
        void report(const char* at, Severity severity, string message, string command) override {
            checker_.report(place_, at, severity, std::move(message), std::move(command));
        }
        void report_quotes(string_view text, Severity severity, string message, string command) override {
            checker_.report(place_, text.data(), severity, std::move(message), std::move(command),
                            checker_.requoting(place_, text));
        }
        void read(string_view name, const char* command) override { checker_.read_variable(place_, name, command); }
        void read_console_word(string_view word) override {
            checker_.read_variable(place_, word, "ki.console", true);
        }
        bool is_set(string_view name) const override { return checker_.is_assigned(name); }
        const string* text_of(string_view name) const override { return checker_.known_text(name); }
        std::optional<std::size_t> reading_of(string_view name, TextReading reading) const override {
            return checker_.known_reading(name, reading);
        }

    private:
        Checker& checker_;
        const Place& place_;
    };
    bool check_block_line(const Place& place, string_view statement);
    void define_function(const Place& place, string_view statement);
    void load_module(const Place& place, string_view path_text);
    void load_package(const Place& place, string_view path_text);
    void check_call(const Place& place, string_view statement);
    void check_call_now(const Place& place, string_view name);
    void check_body(Place body, string_view code);
    void follow_call(const Function& function, std::size_t call_line);
    void read_variable(const Place& place, string_view name, const char* command, bool console_word = false);
    void check_database(const Place& place, const Command& row, string_view arguments);
    void assign(const Place& place, string_view name);
    string read_message(const string& name, const string& function, std::size_t call_line);
    // `near` receives the names offered, nearest first.
    string call_message(const string& name, bool& said, std::vector<string>& near);
    const string& nearest_variables(const string& name);
    std::vector<string> nearest_variable_list(const string& name) const;
    const Function* function_named(string_view name, std::size_t before, bool final = false) const;
    bool package_has(string_view c_name, std::size_t before, bool final = false) const;
    string unreadable(const string& path, const char* missing) const;
    bool table_takes_function(const Place& place, string_view name, bool module);
    void package_loaded(const Place& place, const char* at, const string& path, const string& c_name);
};

// The function table holds MAX_FUNCTIONS: the run refuses the next ki.fonction with
// a message, and a module's definition is then counted but not kept.
bool Checker::table_takes_function(const Place& place, string_view name, bool module) {
    if (functions_.size() + (line_mode() ? run_->function_count() : 0) < MAX_FUNCTIONS) return true;
    string message = "la table des fonctions est pleine (" + std::to_string(MAX_FUNCTIONS) + " au maximum) : " +
                     string(name) + (module ? " n'est pas gardée" : " n'est pas créée");
    report(place, name.data(), module ? Severity::warning : Severity::error, message,
           module ? "ki.lire.module" : "ki.fonction");
    return false;
}

// Two packages defining one kiv_package_ name: calls find the first, the second is never run.
void Checker::package_loaded(const Place& place, const char* at, const string& path, const string& c_name) {
    for (const PackageFunction& loaded : package_functions_) {
        if (loaded.c_name == c_name && loaded.file != path) {
            report(place, at, Severity::warning,
                   c_name + " est déjà chargée depuis " + loaded.file + " : celle de " + path +
                       " ne sera jamais appelée",
                   "ki.package.charge");
            break;
        }
    }
    package_functions_.push_back({c_name, line_, path});
}

const Function* Checker::function_named(string_view name, std::size_t before, bool final) const {
    if (line_mode()) {
        // The run's first, then the line's own.
        if (run_->has_function(name)) {
            run_function_.name = name;
            return &run_function_;
        }
        if (final) return nullptr;
    }
    for (const Function& function : final ? learnt_.functions : functions_) {
        if (function.name == name && function.available_from < before) return &function;
    }
    return nullptr;
}

bool Checker::package_has(string_view c_name, std::size_t before, bool final) const {
    if (line_mode()) {
        if (run_->has_package_function(c_name)) return true;
        if (final) return false;
    }
    for (const PackageFunction& function : final ? learnt_.packages : package_functions_) {
        if (function.c_name == c_name && function.available_from < before) return true;
    }
    return false;
}

void Checker::say(const Record& record) const {
    sink_({files_[record.file], record.line, record.column, record.length, record.severity, record.message,
           record.command, record.fixes});
}

void Checker::emit(Record record) {
    if (record.file != 0) {
        other_files_.push_back(std::move(record));
        return;
    }
    if (!line_records_.empty() && line_records_.front().line != record.line) flush_first_file(record.line - 1);
    line_records_.push_back(std::move(record));
}

// Says the first file's findings up to `up_to_line`, with those placed there in advance.
void Checker::flush_first_file(std::size_t up_to_line) {
    std::vector<Record> ready = std::move(line_records_);
    line_records_.clear();
    while (placed_next_ < learnt_.placed.size() && learnt_.placed[placed_next_].file == 0 && learnt_.placed[placed_next_].line <= up_to_line) {
        ready.push_back(learnt_.placed[placed_next_++]);
    }
    std::stable_sort(ready.begin(), ready.end(), before);
    for (const Record& record : ready) say(record);
}

void Checker::begin_line(std::size_t file_index, std::size_t line) {
    if (file_index == 0 && !survey_) flush_first_file(line - 1);
}

void Checker::outline(std::vector<OutlineEntry> Outline::*list, const Place& place, string_view name) {
    if (outline_ == nullptr || survey_) return;
    std::size_t at = name.data() >= place.origin ? column(place, name.data()) : 1;
    (outline_->*list).push_back({string(name), {files_[place.file], place.line, at}});
}

void Checker::reset() {
    files_.clear();
    functions_.clear();
    package_functions_.clear();
    package_count_ = module_count_ = 0;
    assigned_.clear();
    known_text_.clear();
    followed_.clear();
    followed_calls_.clear();
    swallowed_.clear();
    databases_.clear();
    body_reads_.clear();
    line_ = 0;
    condition_seen_ = false;
    open_block_line_ = open_block_column_ = 0;
    open_block_word_.clear();
    bare_block_line_ = bare_block_end_ = 0;
    lone_brace_open_ = false;
    encoding_said_ = false;
    order_ = 0;
}

void Checker::run_pass(std::size_t index, bool module, string_view text) {
    if (module) {
        check_module_file(text, index, 0);
    } else {
        check_script(text);
    }
}

void Checker::check(const string& name, string_view text, Outline* outline) {
    string_view path = name;
    bool module = path.size() >= 4 && path.substr(path.size() - 4) == ".kim";
    // Standard input is a script, whatever its name.
    bool script = (path.size() >= 3 && path.substr(path.size() - 3) == ".ki") || name == STDIN_NAME;
    std::size_t index = add_file(name);
    if (!module && !script) {
        say({index, 1, 1, 1, Severity::error, "le fichier doit avoir l'extension .ki (ou .kim pour un module)", "",
             Phase::line, 0});
        return;
    }
    learnt_ = survey(index, module, text);
    // Their words name what the whole file sets: said once the survey is there.
    for (const BodyRead& read : learnt_.body_reads) {
        learnt_.placed.push_back({read.file, read.line, read.column, read.length, Severity::error,
                                  read_message(read.name, read.function, read.call_line), read.command, Phase::read,
                                  read.order});
    }
    std::stable_sort(learnt_.placed.begin(), learnt_.placed.end(), before);
    survey_ = false;
    outline_ = outline;
    reset();
    add_file(name);
    run_pass(index, module, text);
    flush_first_file(NOWHERE);
    while (placed_next_ < learnt_.placed.size()) other_files_.push_back(learnt_.placed[placed_next_++]);
    std::stable_sort(other_files_.begin(), other_files_.end(), before);
    for (const Record& record : other_files_) say(record);
    other_files_.clear();
}

Survey Checker::survey(std::size_t index, bool module, string_view text) {
    survey_ = true;
    run_pass(index, module, text);
    Survey learnt{assigned_, functions_, package_functions_, swallowed_, databases_, std::move(calls_),
                  std::move(body_read_list_), {}};
    body_read_list_.clear();
    std::vector<Record>& placed = learnt.placed;
    if (open_block_line_ != 0) {
        // The mend closes it at the end of the file, where the run ends it.
        bool ends_with_newline = !text.empty() && text.back() == '\n';
        string_view last = text.substr(text.rfind('\n', text.size() - (ends_with_newline ? 2 : 1)) + 1);
        if (ends_with_newline) last.remove_suffix(1);
        if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
        FindingEdit close = ends_with_newline ? FindingEdit{line_ + 1, 1, 0, "}\n"}
                                              : FindingEdit{line_, characters(last) + 1, 0, "\n}\n"};
        placed.push_back({0, open_block_line_, open_block_column_, 1, Severity::error,
                           "bloc jamais fermé: il gouverne tout le reste du fichier; fermez-le par une ligne '}'",
                           open_block_word_, Phase::end_of_file, 0, {{"Fermer le bloc par '}' à la fin du fichier", {close}}}});
    }
    return learnt;
}

void Checker::check_script(string_view text) {
    string_view rest = text, raw;
    while (next_line(rest, raw)) {
        ++line_;
        if (line_ == 1) raw.remove_prefix(byte_order_mark_length(raw));
        begin_line(0, line_);
        if (!encoding_said_) {
            bool utf16 = false;
            string advice = encoding_advice(raw, utf16);
            if (!advice.empty()) {
                encoding_said_ = true;
                report({0, line_, raw.data(), ""}, raw.data(), utf16 ? Severity::error : Severity::warning, advice, "");
                // Every line of a UTF-16 file would be said unknown: that one finding is the cause.
                if (utf16) return;
            }
        }
        whole_line_ = up_to_nul(raw);
        string_view line = as_read(raw);
        check_line({0, line_, line.data(), ""}, line);
    }
}

void Checker::check_line(const Place& place, string_view line, const LineReading* given) {
    std::optional<LineReading> reading = given != nullptr ? std::optional<LineReading>(*given) : read_script_line(state_, line);
    if (!reading) return;
    string_view statement = trim_view(line);
    if (reading->kind == LineKind::opens_block || reading->kind == LineKind::closes_block) {
        check_block_line(place, statement);
        return;
    }
    if (reading->kind == LineKind::too_long) {
        // The limit is in bytes; the length is said in characters, as an editor shows
        // it, of the whole line (the run keeps only its first kilobytes).
        string_view whole = trim_view(whole_line_.empty() ? statement : whole_line_);
        std::size_t count = characters(whole);
        string size = "ligne de " + std::to_string(count) + " caractères (" +
                      (count == whole.size() ? "" : std::to_string(whole.size()) + " octets ; ") +
                      std::to_string(MAX_LINE_LENGTH) + " au maximum): elle n'est pas exécutée";
        report(place, statement.data() + MAX_LINE_LENGTH, Severity::error, size, "");
        return;
    }
    check_statement(place, statement, reading->command);
}

// The dispatcher's block rules come before the table: a line with '{' and
// ki.alors / ki.autre opens a block, any other line with '}' closes it, and
// nothing else on such a line runs. True when the line is one of those.
bool Checker::check_block_line(const Place& place, string_view statement) {
    bool top = place.body_of.empty();
    BlockLine kind = block_line(statement, shape_of(statement));
    const char* word = block_word(kind);

    if (word != nullptr) {
        // "} ki.autre {" closes and opens on one line, as the dispatcher allows.
        string_view rest = statement;
        bool closes_first = !rest.empty() && rest.front() == '}';
        if (closes_first) rest = trim_view(rest.substr(1));
        bool swallowed = !starts_with(rest, word);
        if (swallowed) {
            const Command* row = find_command(state_, string(statement).c_str());
            report(place, statement.data() + statement.find('{'), Severity::error,
                   string("la ligne contient '{' et ") + word + ": elle ouvre un bloc et " +
                       (row != nullptr ? row->name : "rien") + " ne s'exécute pas",
                   word);
        } else {
            string_view after = trim_view(rest.substr(std::strlen(word)));
            if (!starts_with(after, "{")) {
                report(place, rest.data(), Severity::warning, string("texte entre ") + word + " et '{' ignoré", word);
            } else if (trim_view(after.substr(1)).size() > 0) {
                string_view tail = trim_view(after.substr(1));
                report(place, tail.data(), Severity::error,
                       "ce qui suit '{' ne s'exécute pas (et un '}' ici ne ferme rien): mettez-le sur la ligne suivante",
                       word);
            }
        }
        if (top) {
            if (swallowed) {
                // Reported above; the block it opens is still tracked.
            } else if (!condition_seen_) {
                report(place, statement.data(), Severity::error,
                       std::strcmp(word, "ki.alors") == 0
                           ? "ki.alors sans ki.if avant: ce bloc n'est jamais exécuté (voir kivo --aide ki.if)"
                           : "ki.autre sans ki.if avant: ce bloc est toujours exécuté (voir kivo --aide ki.if)",
                       word);
            } else if (open_block_line_ != 0 && !closes_first && !line_mode()) {
                report(place, statement.data(), Severity::warning,
                       unclosed_block_advice(open_block_word_, open_block_line_), word);
            }
            open_block_line_ = place.line;
            open_block_column_ = column(place, statement.data());
            open_block_word_ = word;
            outline_block(place, statement.data(), word);
        }
        return true;
    }

    if (kind != BlockLine::closes) return false;
    std::size_t close = statement.find('}');
    if (statement.front() != '}') {
        const Command* row = find_command(state_, string(statement).c_str());
        report(place, statement.data() + close, Severity::error,
               string("la ligne contient '}': elle ferme un bloc et ") + (row != nullptr ? row->name : "rien") +
                   " ne s'exécute pas",
               row != nullptr ? row->name : "");
    } else {
        string_view tail = trim_view(statement.substr(1));
        if (!tail.empty()) {
            string habit = habit_advice(statement);
            report(place, tail.data(), Severity::error,
                   habit.empty() ? "ce qui suit '}' ne s'exécute pas: mettez-le sur la ligne suivante" : habit, "");
        } else if (top && open_block_line_ == 0 && !line_mode() && !lone_brace_open_) {
            report(place, statement.data(), Severity::warning, "'}' sans bloc ouvert (bloc déjà fermé?)", "");
        }
    }
    if (top) {
        open_block_line_ = 0;
        lone_brace_open_ = false;
        outline_block(place, statement.data() + close, nullptr);
    }
    return true;
}

// Blocks do not nest: an opening line ends the block open before it, as a '}' does.
void Checker::outline_block(const Place& place, const char* at, const char* opens) {
    if (outline_ == nullptr || survey_ || line_mode()) return;
    SourcePlace here{files_[place.file], place.line, column(place, at)};
    auto& blocks = outline_->blocks;
    if (!blocks.empty() && blocks.back().close.line == 0) blocks.back().close = here;
    if (opens != nullptr) blocks.push_back({opens, here, {}});
}

void Checker::check_statement(const Place& place, string_view statement, const Command* row) {
    if (row == nullptr) {
        string message = place.body_of.empty()
                             ? "instruction non reconnue: une commande commence par ki. (un appel par kiv.)"
                             : "« " + string(statement) + " » n'est pas une instruction: un ';' coupe le corps de " + place.body_of +
                                   ", même dans un texte";
        std::vector<FindingFix> fixes;
        string habit = place.body_of.empty() ? habit_advice(statement) : "";
        if (place.body_of.empty() && contains(statement, "=")) {
            message += "; une variable s'écrit ki.variable nom = valeur";
            if (is_name(trim_view(statement.substr(0, statement.find('='))), VARIABLE_NAME)) {
                fixes.push_back({"Écrire ki.variable " + string(statement), {{place.line, column(place, statement.data()), 0, "ki.variable "}}});
            }
        }
        if (!habit.empty()) message = habit;
        if (statement == "{" && place.body_of.empty()) {
            // A '{' alone under a block word that lacks it: moved to the end of that line.
            bool after_word = bare_block_line_ != 0 && bare_block_line_ + 1 == place.line;
            lone_brace_open_ = after_word;
            message = lone_brace_advice(after_word ? bare_block_line_ : 0);
            if (after_word) {
                // Its line goes too, line end and all.
            std::size_t length = characters(whole_line_) + 1;
                fixes.push_back({"Mettre '{' à la fin de la ligne " + std::to_string(bare_block_line_),
                                 {{bare_block_line_, bare_block_end_, 0, " {"},
                                  {place.line, 1, length, ""}}});
            }
        }
        report(place, statement.data(), Severity::error, message, "", std::move(fixes));
        return;
    }
    std::size_t at = statement.find(row->name);
    const char* row_at = statement.data() + at;
    if (std::strcmp(row->name, "ki.") == 0) {
        string_view written = name_at(statement.substr(at));
        string advice = at == 0 ? command_word_advice(written, statement, command_names()) : "";
        if (!advice.empty()) {
            report(place, row_at, Severity::error, advice, "");
            return;
        }
        std::vector<string> names = nearest_names(written, command_names());
        string near = said_with_or(names);
        report(place, row_at, Severity::error,
               "commande inconnue " + string(written) + (near.empty() ? "; voir kivo --aide" : "; noms proches: " + near),
               "", renamings(place, row_at, written, names));
        return;
    }

    string_view written = name_at(statement);
    bool is_call = starts_with(statement, "kiv.");
    bool is_command = !is_call && starts_with(statement, "ki.");
    const Command* intended = is_call ? row_named("kiv.", row) : is_command ? row_named(written, row) : nullptr;

    if (intended == nullptr && is_command) {
        string near = said_with_or(nearest_names(written, command_names()));
        string hint = near.empty() ? "; voir kivo --aide" : "; noms proches: " + near;
        if (row->arguments == Arguments::bare_draw) {
            report(place, statement.data(), Severity::error,
                   string(UNKNOWN_DRAWING) + " : " + string(written) + " n'est pas un dessin" + hint, row->name);
        } else if (starts_with(written, row->name)) {
            report(place, statement.data(), Severity::warning,
                   string(written) + " n'est pas une commande: c'est " + row->name + " qui s'exécute" + hint, row->name);
            check_arguments(place, *row, statement);
        } else {
            report(place, row_at, Severity::error,
                   string(written) + " n'est pas une commande: c'est " + row->name +
                       ", plus loin dans la ligne, qui s'exécute" + hint,
                   row->name);
        }
        return;
    }
    if (intended == nullptr) {
        report(place, row_at, Severity::warning,
               string("la ligne ne commence pas par une commande: c'est ") + row->name + " qui s'exécute", row->name);
        return;
    }
    if (intended != row) {
        string message = string("c'est ") + row->name + " qui s'exécute, pas " + intended->name +
                         ": son nom apparaît dans la ligne et passe avant";
        string_view arguments, defined, code;
        if (intended->arguments == Arguments::function) {
            message += "; rien n'est défini (une définition dans un module n'a pas ce piège)";
            if (place.body_of.empty() && argument_view(statement, arguments) && split_comma(arguments, defined, code))
                swallowed_.emplace(string(trim_view(defined)), row->name);
        }
        report(place, row_at, Severity::error, message, row->name);
        return;
    }
    check_arguments(place, *row, statement);
}

void Checker::check_arguments(const Place& place, const Command& row, string_view statement) {
    At here(*this, place);
    Arguments form = row.arguments;
    bool top = place.body_of.empty();
    // A statement that acts on the state: a line of the script, or a body followed through a call.
    bool live = top || place.call_line != 0;
    const char* name = row.name;
    if (form == Arguments::bare_draw) {
        string drawings;
        for (const Command& other : state_.commands) {
            if (starts_with(other.name, "ki.draw.")) drawings += drawings.empty() ? other.name : string(", ") + other.name;
        }
        report(place, statement.data(), Severity::error,
               string(UNKNOWN_DRAWING) + " : ki.draw seul ne dessine rien; dessins: " + drawings, name);
        return;
    }
    if (form == Arguments::block_word) {
        report(place, statement.data(), Severity::warning, bare_block_word_advice(name), name);
        if (top) {
            bare_block_line_ = place.line;
            bare_block_end_ = column(place, statement.data() + statement.size());
        }
        return;
    }
    if (form == Arguments::condition && live) condition_seen_ = true;
    if (form == Arguments::call) {
        check_call(place, statement);
        return;
    }
    if (form == Arguments::variable) {
        std::size_t equals = statement.find('=');
        if (equals == string_view::npos) {
            report(place, statement.data(), Severity::error, string(VARIABLE_WITHOUT_EQUALS) + " : ki.variable nom = valeur",
                   name);
            return;
        }
        string_view left = variable_name(statement.substr(0, equals), name);
        string_view value = trim_view(statement.substr(equals + 1));
        if (left.empty()) {
            report(place, statement.data() + equals, Severity::error,
                   string(EMPTY_VARIABLE_NAME) + " : ki.variable nom = valeur", name);
            return;
        }
        check_variable_slips(here, left, value);
        if (!value.empty() && value.front() == '"' && value.size() > 1 && value.back() == '"') {
            report(place, value.data(), Severity::warning,
                   "guillemets doubles : écrivez ki.variable " + string(left) + " = '" +
                       string(value.substr(1, value.size() - 2)) + "' ; les guillemets feraient partie de la valeur",
                   name, requoting(place, value));
        } else if (!value.empty() && value.front() == '"') {
            report(place, value.data(), Severity::warning,
                   "guillemets doubles: ils font partie de la valeur; un texte s'écrit 'texte'", name,
                   requoting(place, value));
        } else if (!value.empty() && value.front() == '\'' && (value.size() == 1 || value.back() != '\'')) {
            report(place, value.data(), Severity::warning,
                   "apostrophe fermante manquante: le dernier caractère de la valeur est perdu", name);
        }
        if (!value.empty() && value.front() != '\'' && value.front() != '"') check_stored_expression(here, value);
        // As the handler stores it: a leading quote and the last character dropped.
        string_view stored = value;
        if (!stored.empty() && stored.front() == '\'') stored = stored.size() < 2 ? string_view() : stored.substr(1, stored.size() - 2);
        if (stored.size() >= VARIABLE_VALUE_FIELD.size) {
            report(place, value.data(), Severity::error,
                   string(VARIABLE_VALUE_FIELD.too_long) + " : " + std::to_string(stored.size()) + " octets, rien n'est rangé",
                   name);
            return;
        }
        if (live) {
            assign(place, left);
            // (A line on its own ends here: nothing after it reads the text.)
            if (top && !line_mode()) known_text_[string(left)] = string(stored);
        }
        return;
    }
    string_view arguments;
    if (!argument_view(statement, arguments)) {
        if (needs_parentheses(row)) {
            // ki.console 'Bonjour' or ki.console('Bonjour': what the parentheses would hold.
            string_view rest = statement.substr(std::min(statement.size(), statement.find(name) + std::strlen(name)));
            rest = trim_view(rest);
            if (!rest.empty() && rest.front() == '(') rest = trim_view(rest.substr(1));
            bool plain = starts_with(statement, name) && !rest.empty() && !contains(rest, "(") && !contains(rest, ")");
            report(place, statement.data(), Severity::error,
                   missing_parentheses(row.said_as()) +
                       (plain ? string(" : écrivez ") + name + "(" + string(rest) + ")"
                              : string(" : ") + name + "(...) (voir kivo --aide " + name + ")"),
                   name);
        }
        return;
    }
    if (form != Arguments::console && form != Arguments::function && form != Arguments::c_snippet) {
        check_double_quotes(here, row, arguments);
    }
    if (form != Arguments::c_snippet) check_brace_after(here, row, statement);
    if (std::strcmp(name, "ki.color.console") == 0) check_color(here, arguments);
    string_view first, rest;
    switch (form) {
    case Arguments::console:
        check_console(here, arguments);
        break;
    case Arguments::math:
        check_expression(here, arguments, name, false, true);
        break;
    case Arguments::condition:
        if (!arguments.empty()) {  // (an empty one is said with the row's signature)
            check_condition(here, arguments, name);
            check_text_condition(here, arguments);
            check_text_compared(here, arguments);
        }
        break;
    case Arguments::while_loop:
        check_condition(here, arguments, name);
        // The loop sets x after its first turn when the condition mentions one.
        if (live && contains(arguments, "x")) assign(place, arguments.substr(arguments.find('x'), 1));
        break;
    case Arguments::for_loop: {
        string_view start, end;
        if (!split_comma(arguments, first, rest) || !split_comma(rest, start, end)) break;
        check_expression(here, start, name, false, false);
        check_expression(here, end, name, false, false);
        if (live) assign(place, trim_view(first));
        break;
    }
    case Arguments::number:
        if (std::strcmp(name, "ki.delai") == 0 && check_delay_unit(here, arguments)) break;
        check_expression(here, arguments, name, false, false);
        break;
    case Arguments::numbers:
        // A row of so many numbers is cut as its signature says, below.
        if (row.signature != nullptr && row.signature->arity != nullptr) break;
        for (string_view piece : split_all(arguments, ',')) {
            if (!piece.empty()) check_expression(here, piece, name, false, false);
        }
        break;
    case Arguments::input:
        if (split_comma(arguments, first, rest)) {
            check_input_order(here, arguments);
            if (live && !trim_view(first).empty()) assign(place, trim_view(first));
        }
        break;
    case Arguments::function:
        if (top) define_function(place, arguments);
        break;
    case Arguments::module:
        if (place.call_line == 0) load_module(place, arguments);
        break;
    case Arguments::package:
        if (place.call_line == 0) load_package(place, arguments);
        break;
    default:
        break;
    }
    if (row.signature != nullptr && form != Arguments::function) {
        bool checked = form == Arguments::number || form == Arguments::math || form == Arguments::for_loop ||
                       (form == Arguments::numbers && row.signature->arity == nullptr);
        check_signature(here, row, arguments, !checked);
        if (!row.signature->parameters.empty()) check_database(place, row, arguments);
    }
}

// A database is a name the script writes, never computed: which ki.db lines create it
// is known from the file, though whether one of them has run by then is the run's
// affair. A warning, then, when no line before creates it.
void Checker::check_database(const Place& place, const Command& row, string_view arguments) {
    ArgumentKind kind = row.signature->parameters[0].kind;
    if (kind != ArgumentKind::database && kind != ArgumentKind::new_database) return;
    string_view first, rest;
    if (!split_comma(arguments, first, rest)) first = arguments;
    string id(strip_quotes_trimmed_view(first));
    if (!valid_database_id(id)) return;  // said with the arguments
    std::size_t here = place.line;
    if (kind == ArgumentKind::new_database) {
        if (place.file == 0 || !place.body_of.empty()) databases_.emplace(id, here);
        return;
    }
    if (place.call_line != 0 || place.file != 0) return;
    auto created = learnt_.databases.find(id);
    bool exists = line_mode() ? run_->has_database(id) : created != learnt_.databases.end();
    bool top = place.body_of.empty();
    if (exists && (line_mode() || !top || created->second < here)) return;
    string message = !exists
                         ? string(DATABASE_NOT_FOUND) + (line_mode() ? " : aucune base « " + id + " » n'existe encore"
                                                                    : " : aucune ligne ne crée la base « " + id + " »") +
                               " (ki.db('" + id + "', 'données') la crée)"
                         : string(DATABASE_NOT_FOUND) + " : la base « " + id + " » n'est créée qu'à la ligne " +
                               std::to_string(created->second);
    report(place, first.data(), Severity::warning, message, row.name);
}

void Checker::read_variable(const Place& place, string_view name, const char* command, bool console_word) {
    // A body reads when it runs: at its calls, not where it is written.
    if (!place.body_of.empty() && place.call_line == 0) return;
    if (is_assigned(name)) return;
    string key(name);
    std::size_t at = column(place, name.data());
    std::size_t length = std::max<std::size_t>(1, characters(name));
    if (place.call_line != 0) {
        // Said at their place in the body, which an earlier line may hold: learnt by
        // the first pass, merged in by the second.
        if (!survey_ || !body_reads_.insert({place.file, place.line, at}).second) return;
        body_read_list_.push_back({key, place.file, place.line, at, length, command, place.body_of, place.call_line,
                                   order_++});
        return;
    }
    if (survey_) return;
    std::vector<FindingFix> fixes = requoting(place, name);
    if (fixes.empty() && !assigned_anywhere(key)) {
        std::vector<string> near = nearest_variable_list(key);
        // No line sets it, no name is near, and it reads as a text (a capital first, as
        // a sentence starts, or several words): its apostrophes were forgotten. A
        // lowercase word is more likely a variable whose line is missing.
        bool text_like = !key.empty() && ((key.front() >= 'A' && key.front() <= 'Z') || key.find(' ') != string::npos);
        if (console_word && near.empty() && text_like &&
            std::none_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            string quoted = "'" + key + "'";
            emit({place.file, place.line, at, length, Severity::error,
                  "un texte s'écrit entre apostrophes : écrivez ki.console(" + quoted + ") (sans elles, " + key +
                      " est cherché comme une variable, qu'aucune ligne ne définit)",
                  command, Phase::read, order_++, {{"Écrire " + quoted, {{place.line, at, length, quoted}}}}});
            return;
        }
        fixes = renamings(place, name.data(), name, near);
    }
    emit({place.file, place.line, at, length, Severity::error, read_message(key, "", 0), command, Phase::read,
          order_++, std::move(fixes)});
}

std::vector<string> Checker::nearest_variable_list(const string& name) const {
    return nearest_names(name, variable_names());
}

std::vector<FindingFix> Checker::requoting(const Place& place, string_view text) const {
    // A text between double quotes, or between typographic ones (a word processor's).
    static constexpr std::pair<string_view, string_view> pairs[] = {
        {"\"", "\""}, {"\u2018", "\u2019"}, {"\u201C", "\u201D"}, {"\u00AB", "\u00BB"}, {"\u2019", "\u2019"}};
    for (const auto& [open, close] : pairs) {
        if (text.size() < open.size() + close.size() || !starts_with(text, open) || !text.ends_with(close)) continue;
        string_view inner = text.substr(open.size(), text.size() - open.size() - close.size());
        if (inner.find('\'') != string_view::npos || inner.find('"') != string_view::npos) return {};
        // French quotes are written with spaces inside them, apostrophes without.
        string mended = "'" + string(open == "\u00AB" ? trim_view(inner) : inner) + "'";
        return {{"Écrire " + mended, {{place.line, column(place, text.data()), characters(text), mended}}}};
    }
    return {};
}

const string& Checker::nearest_variables(const string& name) {
    auto cached = nearest_cache_.find(name);
    if (cached != nearest_cache_.end()) return cached->second;
    return nearest_cache_.emplace(name, said_with_or(nearest_names(name, variable_names()))).first->second;
}

string Checker::read_message(const string& name, const string& function, std::size_t call_line) {
    if (line_mode()) {
        // At run time: what exists now, and the next step.
        string message = name + " n'existe pas encore : donnez-lui une valeur avec ki.variable " + name + " = ... avant " +
                         (said_line_ == 0 ? string("cette ligne") : "la ligne " + std::to_string(said_line_));
        const string& near = nearest_variables(name);
        if (!near.empty()) message += " (noms proches : " + near + ")";
        return message;
    }
    auto later = learnt_.assigned.find(name);
    string by = call_line == 0 ? "" : " par " + function + " (appelée ligne " + std::to_string(call_line) + ")";
    if (later != learnt_.assigned.end()) {
        return "variable " + name + " lue" + by + " avant d'être définie (ligne " + std::to_string(later->second) + ")";
    }
    string message = "variable inconnue " + name + by + ": aucune ligne ne la définit";
    const string& near = nearest_variables(name);
    if (!near.empty()) message += "; noms proches: " + near;
    return message;
}

void Checker::assign(const Place& place, string_view name) {
    string key(name);
    forget_text(name);
    bool known = is_assigned(name);
    if (!known) {
        // The run refuses these: the variable does not exist after the line.
        if (name.size() >= VARIABLE_NAME_FIELD.size) {
            report(place, name.data(), Severity::error,
                   string(VARIABLE_NAME_FIELD.too_long) + " : la variable n'est pas créée",
                   "ki.variable");
            return;
        }
        if (variable_count() >= MAX_VARIABLES) {
            report(place, name.data(), Severity::warning,
                   "plus de " + std::to_string(MAX_VARIABLES) + " variables : " + key +
                       " n'est pas créée, la table est pleine",
                   "ki.variable");
            return;
        }
    }
    if (!known) assigned_.emplace(key, line_);
    if (outline_ == nullptr || survey_) return;
    // Each variable once, at the last place that sets it.
    auto& variables = outline_->variables;
    auto found = std::find_if(variables.begin(), variables.end(),
                              [&](const OutlineEntry& entry) { return entry.name == name; });
    SourcePlace where{files_[place.file], place.line, column(place, name.data())};
    if (found == variables.end()) {
        variables.push_back({string(name), where});
    } else {
        found->place = where;
    }
}
void Checker::define_function(const Place& place, string_view arguments) {
    const char* command = "ki.fonction";
    string_view name, code;
    if (!split_comma(arguments, name, code)) {
        // The row's words, and its form as the learner writes it.
        const Command* row = row_named(command, nullptr);
        report(place, arguments.data(), Severity::error,
               string(command) + " nécessite " + row->signature->arity + " : ki.fonction(kiv.nom, 'code')", command);
        return;
    }
    name = trim_view(name);
    if (!starts_with(name, "kiv")) {
        report(place, name.data(), Severity::error, string(FUNCTION_WITHOUT_KIV) + " (kiv.nom) : rien n'est défini",
               command);
        return;
    }
    if (name.size() >= FUNCTION_NAME_SIZE) {
        report(place, name.data(), Severity::error, FUNCTION_NAME_FIELD.too_long, command);
        return;
    }
    if (!contains(name, "kiv.")) {
        report(place, name.data(), Severity::warning,
               "aucun appel ne peut atteindre " + string(name) + ": un appel est une ligne qui contient kiv.", command);
    }
    code = strip_quotes_trimmed_view(code);
    if (!table_takes_function(place, name, false)) return;
    functions_.push_back({string(name), code, place, line_});
    outline(&Outline::functions, place, name);
    Place body = place;
    body.body_of = name;
    check_body(body, code);
}

void Checker::check_body(Place body, string_view code) {
    std::vector<string_view> pieces = split_all(code, ';');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        string_view statement = trim_view(pieces[i]);
        if (statement.empty() || statement.front() == '#') continue;
        // "ki.console('a;b')" becomes "ki.console('a" and "b')": one mistake, said once.
        std::size_t open = statement.find('(');
        if (open != string_view::npos && statement.find(')', open) == string_view::npos && i + 1 < pieces.size()) {
            string_view next = pieces[i + 1];
            std::size_t close = next.find(')');
            if (close != string_view::npos && next.substr(0, close).find('(') == string_view::npos) {
                report(body, next.data() - 1, Severity::error,
                       "ce ';' coupe l'instruction en deux: dans un corps, ';' sépare les instructions, même dans un texte",
                       "ki.fonction");
                ++i;
                continue;
            }
        }
        if (check_block_line(body, statement)) continue;
        check_statement(body, statement, find_command(state_, string(statement).c_str()));
    }
}

string Checker::unreadable(const string& path, const char* missing) const {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return path + " est un dossier, pas un fichier";
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return path + " n'est pas un fichier ordinaire (tube ou périphérique) : kivo ne le lit pas";
    }
    if (stat(path.c_str(), &info) == 0) return path + " n'est pas lu : " + why_regular_unread(path.c_str());
    return string(missing) + ": " + path + " (le chemin part du dossier où kivo est lancé)";
}

void Checker::load_module(const Place& place, string_view path_text) {
    const char* command = "ki.lire.module";
    string path(strip_quotes_trimmed_view(path_text));
    if (!path.empty() && path.front() == '"') return;  // reported as double quotes
    if (path.size() >= MODULE_PATH_FIELD.size) return;  // said with the row's signature
    if (line_mode() && place.body_of.empty()) return;  // the run says it at once
    const std::optional<string>& text = source(path);
    if (!text) {
        report(place, path_text.data(), Severity::error, unreadable(path, "module introuvable"), command);
        return;
    }
    if (!place.body_of.empty()) {
        // A module whose function loads it again: each call adds its functions once more.
        namespace fs = std::filesystem;
        if (fs::path(path).lexically_normal() == fs::path(files_[place.file]).lexically_normal()) {
            report(place, path_text.data(), Severity::warning,
                   path + " se recharge lui-même : chaque appel de " + place.body_of +
                       " le relit et ajoute ses fonctions une fois de plus (" + std::to_string(MAX_MODULES) +
                       " modules au plus, puis ils ne sont plus lus)",
                   command);
        }
        return;
    }
    outline(&Outline::modules, place, trim_view(path_text));
    if (module_count_ >= MAX_MODULES) {
        report(place, path_text.data(), Severity::warning,
               "plus de " + std::to_string(MAX_MODULES) + " modules: celui-ci n'est pas lu", command);
        return;
    }
    ++module_count_;
    check_module_file(*text, add_file(path), line_);
}

// The loader's own reading of the file (rules/loaders.h); nothing in it runs.
void Checker::check_module_file(string_view text, std::size_t file_index, std::size_t script_line) {
    const char* command = "ki.lire.module";
    for (const ModuleEntry& read : read_module(text, MAX_MODULE_FUNCTIONS, FUNCTION_NAME_SIZE)) {
        std::size_t number = static_cast<std::size_t>(read.number);
        begin_line(file_index, number);
        string_view line = read.line;
        Place place{file_index, number, line.data(), ""};
        if (read.kind == ModuleLineKind::past_limit) {
            // The loader passes over them without a word.
            report(place, read.name.data(), Severity::warning,
                   "plus de " + std::to_string(MAX_MODULE_FUNCTIONS) + " fonctions dans un module : " +
                       string(read.name) + " et les suivantes ne sont pas chargées",
                   command);
            continue;
        }
        if (read.kind != ModuleLineKind::definition) {
            report(place, read.kind == ModuleLineKind::too_long ? line.data() + MAX_LINE_LENGTH : read.name.data(),
                   Severity::error, module_refusal(read, FUNCTION_NAME_SIZE), command);
            continue;
        }
        string_view name = read.name, code = read.code;
        string_view start = trim_view(line);
        if (!start.empty() && start.front() == '#') {
            report(place, start.data(), Severity::warning,
                   "ligne commentée, mais chargée quand même: dans un module, toute ligne avec ki.fonction et kiv est une définition",
                   command);
        }
        if (!table_takes_function(place, name, true)) continue;
        functions_.push_back({string(name), code, place, script_line});
        outline(&Outline::functions, place, name);
        Place body = place;
        body.body_of = name;
        check_body(body, code);
    }
}

void Checker::load_package(const Place& place, string_view path_text) {
    const char* command = "ki.package.charge";
    string path(strip_quotes_trimmed_view(path_text));
    if (!path.empty() && path.front() == '"') return;  // reported as double quotes
    if (line_mode() && place.body_of.empty()) return;  // the run says it at once
    const std::optional<string>& text = source(path);
    if (!text) {
        report(place, path_text.data(), Severity::error, unreadable(path, "fichier C introuvable"), command);
        return;
    }
    if (!place.body_of.empty() || package_count_ >= MAX_PACKAGES) return;
    ++package_count_;
    outline(&Outline::packages, place, trim_view(path_text));
    std::size_t package_file = add_file(path);
    std::size_t found = 0;
    for (const PackageEntry& entry : read_package(*text, MAX_PACKAGE_FUNCTIONS, PACKAGE_NAME_SIZE)) {
        if (entry.kind != PackageEntryKind::function) {
            // The loader passes over them without a word: the C file's line says why.
            Place at{package_file, static_cast<std::size_t>(entry.number), entry.line.data(), ""};
            report(at, entry.name.data(), Severity::warning,
                   entry.kind == PackageEntryKind::name_too_long
                       ? string(entry.name) + " : nom trop long (" + std::to_string(PACKAGE_NAME_SIZE - 1) +
                             " caractères au maximum) : ki.package.charge ne charge pas cette fonction"
                       : "plus de " + std::to_string(MAX_PACKAGE_FUNCTIONS) + " fonctions kiv_package_ : " +
                             string(entry.name) + " et les suivantes ne sont pas chargées",
                   command);
            continue;
        }
        ++found;
        package_loaded(place, path_text.data(), path, string(entry.name));
        if (outline_ != nullptr && !survey_) {
            std::size_t number = static_cast<std::size_t>(entry.number);
            outline(&Outline::package_functions, Place{package_file, number, entry.line.data(), ""}, entry.name);
            outline_->package_functions.back().name =
                string(PACKAGE_CALL_PREFIX) + string(entry.name.substr(PACKAGE_FUNCTION_PREFIX.size()));
        }
    }
    if (found == 0) {
        report(place, path_text.data(), Severity::warning,
               "aucune fonction kiv_package_... dans " + path + " (voir kivo --aide ki.package.charge)", command);
    }
}

// The call routing: the name is the text before the first '(', trimmed; a package
// answers to it with its dots made '_', a script function to it as written.
void Checker::check_call(const Place& place, string_view statement) {
    string_view name = call_parts(statement).name;
    if (name.size() >= FUNCTION_NAME_SIZE) {
        report(place, name.data(), Severity::error, FUNCTION_NAME_FIELD.too_long, "ki.fonction");
        return;
    }
    if (line_mode()) {
        check_call_now(place, name);
        return;
    }
    if (place.call_line != 0) {
        // Followed through a call: the functions there by then run too.
        const Function* function = function_named(name, place.call_line);
        if (function != nullptr) follow_call(*function, place.call_line);
        return;
    }
    string key(name);
    // A function that only calls itself is not called for that.
    if (survey_ && key != place.body_of) calls_.insert(key);
    bool in_body = !place.body_of.empty();
    if (!in_body) {
        if (package_has(c_name_of(key), line_)) return;
        const Function* function = function_named(name, line_);
        if (function != nullptr) {
            // Followed again with the same functions there, a body sets what it set and
            // its reads were said: once is enough, which keeps the pass linear.
            if (!followed_calls_.insert({key, functions_.size(), package_functions_.size()}).second) return;
            followed_.clear();
            too_deep_ = false;
            recursive_.clear();
            follow_call(*function, line_);
            if (!recursive_.empty()) {
                // Unguarded, every call makes the next one: the run stops at the limit.
                report(place, name.data(), recursion_guarded_ ? Severity::warning : Severity::error,
                       recursion_guarded_
                           ? recursive_ + " s'appelle elle-même : si sa condition ne l'arrête pas, " +
                                 too_many_calls_message(MAX_CALL_DEPTH)
                           : too_many_calls_message(MAX_CALL_DEPTH) + " : " + recursive_ +
                                 " s'appelle elle-même sans condition qui l'arrête",
                       "ki.fonction");
            } else if (too_deep_) {
                report(place, name.data(), Severity::error,
                       "plus de " + std::to_string(MAX_CALL_DEPTH) +
                           " appels imbriqués à partir de cet appel : l'exécution s'arrête là (voir kivo --aide ki.fonction)",
                       "ki.fonction");
            }
            return;
        }
    }
    if (survey_) return;
    bool said = false;
    std::vector<string> near;
    string message = call_message(key, said, near);
    // A body runs when it is called: any function the file defines may be there by then.
    if (in_body && !said) return;
    Severity severity = this->in_body(place, Severity::error, message);
    emit({place.file, place.line, column(place, name.data()), std::max<std::size_t>(1, characters(name)), severity,
          message, "ki.fonction", Phase::call, order_++, renamings(place, name.data(), name, near)});
}

// A call judged as it runs, against the run's functions and packages and its depth.
void Checker::check_call_now(const Place& place, string_view name) {
    // A line judged on its own knows only the run so far: its body's calls wait for the run.
    if (!place.body_of.empty()) return;
    string key(name);
    if (package_has(c_name_of(key), line_)) return;
    if (function_named(name, line_) != nullptr) {
        // At the limit, this call is the one refused.
        if (run_->at_call_limit()) {
            report(place, name.data(), Severity::error,
                   too_many_calls_message(MAX_CALL_DEPTH) + " : " + key + " est appelée ici pour la " +
                       std::to_string(MAX_CALL_DEPTH + 1) +
                       "e fois sans qu'aucune ne soit finie (une fonction qui s'appelle elle-même ?)",
                   "ki.fonction");
        }
        return;
    }
    bool said = false;
    std::vector<string> near;
    string message = call_message(key, said, near);
    emit({place.file, place.line, column(place, name.data()), std::max<std::size_t>(1, characters(name)),
          Severity::error, message, "ki.fonction", Phase::call, order_++, renamings(place, name.data(), name, near)});
}

// What a call to `name` that nothing defines before it meets; `said` is false when
// the file defines or loads it somewhere (then only a script line's call is late).
string Checker::call_message(const string& name, bool& said, std::vector<string>& near_names) {
    const Function* later = function_named(name, NOWHERE, true);
    bool anywhere = later != nullptr || package_has(c_name_of(name), NOWHERE, true);
    said = !anywhere;
    if (later != nullptr) {
        return name + " n'est définie qu'à la ligne " + std::to_string(later->available_from) +
               ": à cet appel elle n'existe pas encore";
    }
    if (anywhere) return name + " n'est chargée que plus loin dans le fichier: à cet appel elle n'existe pas encore";
    auto swallowed = learnt_.swallowed.find(name);
    if (swallowed != learnt_.swallowed.end()) {
        return name + " n'est pas définie: sa ligne ki.fonction exécute " + swallowed->second +
               " à la place (définissez-la dans un module)";
    }
    std::vector<string> callable;
    auto package_call = [&callable](string_view c_name) {
        callable.push_back(string(PACKAGE_CALL_PREFIX) + string(c_name.substr(PACKAGE_FUNCTION_PREFIX.size())));
    };
    if (line_mode()) {
        for (const KivoFunction& function : run_->state().functions) callable.emplace_back(function.name);
        for (const KivoPackage& package : run_->state().packages) {
            for (int i = 0; i < package.function_count; ++i) package_call(package.function_names[i]);
        }
    }
    for (const Function& function : learnt_.functions) callable.push_back(function.name);
    for (const PackageFunction& function : learnt_.packages) package_call(function.c_name);
    string message = "fonction inconnue " + name + ": aucune ligne ne la définit ni ne la charge";
    near_names = nearest_names(name, callable);
    string near = said_with_or(near_names);
    if (!near.empty()) message += "; noms proches: " + near;
    return message;
}

// Runs a body's statements for what they leave to the lines after the call: the
// variables they read and set, the condition of their ki.if. Each function once per call.
void Checker::follow_call(const Function& function, std::size_t call_line) {
    auto again = std::find_if(following_.begin(), following_.end(),
                              [&](const Function* open) { return open->name == function.name; });
    if (again != following_.end() && recursive_.empty()) {
        recursive_ = function.name;
        // A block in a body of the cycle may leave the call out.
        recursion_guarded_ = std::any_of(again, following_.end(),
                                         [](const Function* open) { return contains(open->code, "{"); });
        return;
    }
    if (!followed_.insert(function.name).second) return;
    // As the run stops there: and no input can make this recursion deep.
    if (follow_depth_ >= MAX_CALL_DEPTH) {
        too_deep_ = true;
        return;
    }
    Place body = function.place;
    body.body_of = function.name;
    body.call_line = call_line;
    ++follow_depth_;
    following_.push_back(&function);
    check_body(body, function.code);
    following_.pop_back();
    --follow_depth_;
}

void Checker::check_line_against(RunTables& run, string_view line, std::size_t line_number,
                                 const LineReading* reading) {
    reset();
    forgotten_.clear();
    nearest_cache_.clear();
    // A file a body names may appear or go while the run goes on.
    sources_.clear();
    line_records_.clear();
    other_files_.clear();
    run_ = &run;
    run.forget();
    read_a_file_ = false;
    condition_seen_ = true;
    open_block_line_ = 1;
    add_file("");
    // What the run has is there before the line, whatever its number.
    line_ = line_number == 0 ? 1 : line_number;
    said_line_ = line_number;
    // The findings' lengths read up to a NUL.
    kept_line_.assign(up_to_nul(line));
    check_line({0, line_, kept_line_.data(), ""}, kept_line_, reading);
    flush_first_file(NOWHERE);
    other_files_.clear();
}

}  // namespace

std::optional<LineReading> read_script_line(const State& state, std::string_view line) {
    string_view statement = trim_view(up_to_nul(line));
    if (statement.empty() || statement.front() == '#') return std::nullopt;
    // The block rule sees every line, however long, as the dispatcher's does.
    switch (block_line(statement, shape_of(statement))) {
    case BlockLine::opens_then:
    case BlockLine::opens_else: return LineReading{LineKind::opens_block, nullptr};
    case BlockLine::closes: return LineReading{LineKind::closes_block, nullptr};
    case BlockLine::none: break;
    }
    if (statement.size() > MAX_LINE_LENGTH) return LineReading{LineKind::too_long, nullptr};
    const Command* row = find_command(state, string(statement).c_str());
    return LineReading{row == nullptr ? LineKind::unknown : LineKind::statement, row};
}

std::string format_finding(const Finding& finding) {
    string text = finding.file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) +
                  (finding.severity == Severity::error ? ": erreur: " : ": avertissement: ") + finding.message;
    if (!finding.command.empty()) text += " (" + finding.command + ")";
    return text;
}

SourceReader disk_reader() {
    return [](const string& path) { return read_whole_file(path.c_str()); };
}

void check_source(const State& state, const std::string& name, std::string_view text, const SourceReader& read,
                  const std::function<void(const Finding&)>& sink, Outline* outline) {
    Checker checker(state, read, sink);
    checker.check(name, text, outline);
}

std::vector<Finding> check_line_now(const State& state, std::string_view line, std::size_t line_number) {
    LineChecker checker;
    return checker.check(state, line, line_number);
}

// The lines judged lately without a finding, with what they asked of the run's tables:
// a loop runs the same lines again and again, and most of them ask the same.
struct Remembered {
    string line;
    RunTables::Log asked;
    bool valid = false;
};

namespace {

// Where a line is remembered: its length, first and last bytes mixed (two lines in one
// place only cost a judging; the text itself is compared).
std::size_t place_of(string_view text) {
    std::uint64_t first = 0, last = 0;
    if (!text.empty()) std::memcpy(&first, text.data(), std::min<std::size_t>(8, text.size()));
    if (text.size() > 8) std::memcpy(&last, text.data() + text.size() - 8, 8);
    std::uint64_t mixed = (first * 0x9E3779B97F4A7C15u) ^ (last * 0xC2B2AE3D27D4EB4Fu) ^ text.size();
    return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

}  // namespace

struct LineChecker::Judge {
    explicit Judge(const State& state) : run(state), checker(state, read, sink) {}
    RunTables run;
    std::vector<Finding> findings;
    SourceReader read = disk_reader();
    // Only the line's own findings: not those in the files it names.
    std::function<void(const Finding&)> sink = [this](const Finding& finding) {
        if (finding.file.empty()) findings.push_back(finding);
    };
    Checker checker;
    // One place per hash of the text, so that keeping them allocates nothing once warm.
    std::array<Remembered, 64> remembered;
};

LineChecker::LineChecker() = default;
LineChecker::~LineChecker() = default;

const std::vector<Finding>& LineChecker::check(const State& state, std::string_view line, std::size_t line_number,
                                               const LineReading* reading) {
    if (judge_ == nullptr || &judge_->run.state() != &state) judge_ = std::make_unique<Judge>(state);
    judge_->findings.clear();
    string_view text = up_to_nul(line);
    // The number only shows in a finding's words: a line without one is the same line anywhere.
    Remembered& place = judge_->remembered[place_of(text) % judge_->remembered.size()];
    if (place.valid && place.line == text && judge_->run.same_answers(place.asked)) return judge_->findings;
    judge_->checker.check_line_against(judge_->run, text, line_number, reading);
    if (judge_->findings.empty() && !judge_->checker.read_a_file()) {
        place.line.assign(text);
        place.asked.asked.assign(judge_->run.log().asked.begin(), judge_->run.log().asked.end());
        place.asked.words.assign(judge_->run.log().words);
        place.valid = true;
    } else if (place.line == text) {
        place.valid = false;
    }
    return judge_->findings;
}

bool needs_parentheses(const Command& row) {
    switch (row.arguments) {
    case Arguments::none:
    case Arguments::variable:
    case Arguments::call:
    case Arguments::block_word:
    case Arguments::bare_draw:
        return false;
    default:
        return true;
    }
}

namespace {

// The first file from the disk (or standard input for "-"), as the interpreter opens it.
void check_path(const State& state, const char* path, const std::function<void(const Finding&)>& sink) {
    SourceReader read = disk_reader();
    std::optional<string> text;
    string name = path;
    if (name == "-") {
        name = STDIN_NAME;
        text.emplace();
        // Through the seam, as every read of standard input: the browser build has no stdin stream.
        prepare_input();
        string line;
        while (read_line(line)) text->append(line).push_back('\n');
    } else {
        text = read(name);
    }
    if (!text) {
        struct stat info {};
        string message = "impossible d'ouvrir le fichier";
        if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) message += " : c'est un dossier";
        else if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) message += " : ce n'est pas un fichier ordinaire";
        else if (stat(path, &info) == 0) message += " : " + why_regular_unread(path);
        sink({name, 1, 1, 1, Severity::error, message, ""});
        return;
    }
    check_source(state, name, *text, read, sink);
}

}  // namespace

std::vector<string> check_file(const State& state, const char* path, bool& has_error) {
    std::vector<string> lines;
    check_path(state, path, [&](const Finding& finding) {
        if (finding.severity == Severity::error) has_error = true;
        lines.push_back(format_finding(finding));
    });
    return lines;
}

int run_checker(const State& state, int count, char** words) {
    // Options may come before or among the files; after "--" every word is a file.
    std::vector<const char*> paths;
    bool options_end = false;
    for (int i = 0; i < count; ++i) {
        string_view word = words[i];
        if (!options_end && word == "--") {
            options_end = true;
        } else if (!options_end && word == "--sans-couleur") {
            set_escapes_enabled(false);
        } else if (!options_end && word.size() > 1 && word.front() == '-') {
            // Control bytes of the word are not written back to the terminal.
            string shown = visible_text(word);
            std::fprintf(stderr,
                         "kivo : option inconnue « %s » pour --verifier (un fichier qui commence par - : kivo --verifier -- %s)\n",
                         shown.c_str(), shown.c_str());
            return 2;
        } else {
            paths.push_back(words[i]);
        }
    }
    if (paths.empty()) {
        kivo_error("Aucun fichier à vérifier: kivo --verifier fichier.ki...");
        return 2;
    }
    bool has_error = false;
    // A script (or a file name) under check may hold escape sequences: at a terminal
    // they are shown as \xNN instead of driving it; a pipe or a file gets the bytes.
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    try {
        for (const char* path : paths) {
            check_path(state, path, [&](const Finding& finding) {
                if (finding.severity == Severity::error) has_error = true;
                string line = format_finding(finding);
                std::printf("%s\n", terminal ? visible_text(line).c_str() : line.c_str());
            });
        }
    } catch (const std::bad_alloc&) {
        flush_output();
        kivo_notice("mémoire insuffisante pour vérifier ce fichier");
        return 1;
    }
    if (!output_written()) return 1;
    return has_error ? 1 : 0;
}
