#include "exercise/exercise.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "base/args.h"
#include "base/error_text.h"
#include "base/escapes.h"
#include "base/files.h"
#include "base/platform.h"
#include "exercise/attempts.h"
#include "exercise/difference.h"
#include "exercise/intake.h"
#include "exercise/kex.h"
#include "exercise/report.h"
#include "exercise/sandbox.h"
#include "native/inline_c.h"
#include "native/packages.h"

namespace {

constexpr double MAX_LIMIT_SECONDS = 3600;
// A test the grader could not run: neither a pass (0) nor a copy's failure (1), nor a
// malformed request or exercise (2).
constexpr int MACHINE_ERROR = 3;

const char* const exercise_usage =
    "Utilisation : kivo --exercice exercice.kex [script.ki] [--limite S] [--autoriser-c]\n"
    "              kivo --exercice exercice.kex --json\n"
    "              kivo --corriger exercice.kex copies/ classe.zip... [--csv | --tableur] [--rapport classe.html]\n"
    "                            [--details] [--limite S] [--autoriser-c]\n"
    "              kivo --distribuer exercice.kex > eleves/exercice.kex\n";

struct Request {
    bool grading = false;     // --corriger
    bool distributing = false;  // --distribuer: the pupils' copy, without the secret tests
    bool csv = false;
    bool spreadsheet = false;  // --tableur: the CSV a French spreadsheet opens directly
    bool details = false;      // the class view after the rows (a terminal shows it anyway)
    std::string report_path;   // --rapport classe.html
    bool json = false;        // --exercice ex.kex --json: the exercise as read, for tools and the page
    bool colours = true;      // ✓ and ✗ in colour, at a terminal only
    RunLimits limits;
    std::string exercise_path;
    std::vector<std::string> scripts;  // --exercice
    Intake intake;                     // --corriger
};

// "10", "2.5" or "2,5" seconds, more than 0 and at most an hour.
bool read_seconds(const char* text, double& seconds) {
    std::string value = text;
    std::replace(value.begin(), value.end(), ',', '.');
    if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    seconds = std::strtod(value.c_str(), &end);
    return *end == '\0' && seconds > 0 && seconds <= MAX_LIMIT_SECONDS;
}

bool has_suffix(const std::string& text, const char* suffix) {
    std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool usage_error(const std::string& message) {
    kivo_notice("%s", message.c_str());
    std::fputs(exercise_usage, stderr);
    return false;
}

bool parse_request(int argc, char** argv, int mode, Request& request) {
    request.grading = std::strcmp(argv[mode], "--corriger") == 0;
    request.distributing = std::strcmp(argv[mode], "--distribuer") == 0;
    std::vector<std::string> words;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        if (i == mode) continue;
        std::string word = argv[i];
        if (options_ended || word.rfind("--", 0) != 0) {
            words.push_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else if (word == "--csv" && request.grading) {
            request.csv = true;
        } else if (word == "--tableur" && request.grading) {
            request.spreadsheet = true;
        } else if (word == "--details" && request.grading) {
            request.details = true;
        } else if (word == "--rapport" && request.grading) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage_error("--rapport attend le nom du fichier HTML à écrire (par exemple --rapport classe.html)");
            request.report_path = argv[++i];
        } else if (word == "--json" && !request.grading) {
            request.json = true;
        } else if (word == "--autoriser-c") {
            request.limits.allow_c = true;
        } else if (word == "--sans-couleur") {
            request.colours = false;
        } else if (word == "--rapide") {
            // Every test runs with it already.
        } else if (word == "--limite") {
            if (i + 1 >= argc || !read_seconds(argv[i + 1], request.limits.seconds)) {
                return usage_error("--limite attend un nombre de secondes entre 0 et 3600 (par exemple --limite 5)");
            }
            ++i;
        } else if (struct stat info {}; lstat(word.c_str(), &info) == 0) {
            // A pupil's file named like an option (--csv.ki) is a copy, not an option.
            words.push_back(word);
        } else {
            return usage_error("option inconnue « " + visible_text(word) + " »");
        }
    }
    if (words.empty()) return usage_error("il manque le fichier d'exercice (.kex)");
    request.exercise_path = words[0];
    // Only a class is a folder or an archive: --exercice checks the one script named.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (request.grading) {
            take_in(words[i], request.intake);
        } else {
            request.scripts.push_back(words[i]);
        }
    }
    if (request.grading && request.intake.copies.empty()) {
        for (const SkippedFile& file : request.intake.skipped) {
            kivo_notice("laissé de côté : %s (%s)", shown_name(file.path).c_str(), file.reason.c_str());
        }
        return usage_error("il manque les copies à corriger (.ki)");
    }
    if (request.csv && request.spreadsheet) return usage_error("--csv ou --tableur : une seule forme du tableau");
    if (!request.grading && words.size() > 2) return usage_error("--exercice vérifie un seul script ; pour une classe : kivo --corriger");
    if (request.json && !request.scripts.empty()) return usage_error("--json donne l'exercice lu, sans script");
    if (request.distributing && (words.size() > 1 || request.json)) {
        return usage_error("--distribuer écrit la copie des élèves d'un seul exercice, sans script");
    }
    return true;
}

bool load_exercise(const std::string& path, Exercise& exercise, bool json) {
    std::string text;
    std::string reason;
    if (!read_class_file(path, MAX_EXERCISE_BYTES, text, reason)) {
        kivo_notice("impossible de lire l'exercice « %s » : %s", visible_text(path).c_str(), reason.c_str());
        return false;
    }
    KexError error;
    if (!parse_exercise(text, exercise, error)) {
        // The message quotes the file's lines, which may hold control bytes.
        std::fprintf(stderr, "%s:%d: %s\n", visible_text(path).c_str(), error.line, visible_text(error.message).c_str());
        if (json) {
            std::printf("%s\n", kex_error_json(error).c_str());
        }
        return false;
    }
    return true;
}

// A script named on the command line for --exercice: it must be a .ki.
GradedCopy checked_copy(const std::string& path, const std::string& digest) {
    ClassFile file;
    file.path = path;
    std::string reason;
    if (!has_suffix(path, ".ki")) {
        file.unreadable = "pas un script .ki";
    } else if (!read_class_file(path, MAX_SCRIPT_BYTES, file.text, reason)) {
        file.unreadable = reason;
    }
    return prepare_copy(std::move(file), digest);
}

// Every test of every readable copy, spread over the cores.
void run_all(const std::string& interpreter, const Exercise& exercise, const RunLimits& limits,
             std::vector<GradedCopy>& copies) {
    struct Job {
        GradedCopy* copy;
        std::size_t test;
    };
    std::vector<Job> jobs;
    // A hand-in's own modules lie beside it too; the exercise's files keep their text.
    std::vector<Exercise> with_modules(copies.size());
    for (std::size_t c = 0; c < copies.size(); ++c) {
        GradedCopy& copy = copies[c];
        if (!copy.file.unreadable.empty()) continue;
        copy.verdicts.resize(exercise.tests.size());
        for (std::size_t t = 0; t < exercise.tests.size(); ++t) jobs.push_back({&copy, t});
        if (copy.header.modules.empty()) continue;
        with_modules[c] = exercise;
        with_modules[c].files = files_beside(exercise, copy);
    }
    std::atomic<std::size_t> next{0};
    // One test the machine could not start is enough: the others would fail the same way.
    std::atomic<bool> not_started{false};
    auto work = [&]() {
        for (std::size_t k = next++; k < jobs.size(); k = next++) {
            const ExerciseTest& test = exercise.tests[jobs[k].test];
            GradedCopy& copy = *jobs[k].copy;
            Verdict& verdict = copy.verdicts[jobs[k].test];
            if (interrupt_requested() != 0) {
                verdict.end = RunEnd::interrupted;
                continue;
            }
            if (not_started) continue;
            const Exercise& files = copy.header.modules.empty() ? exercise : with_modules[static_cast<std::size_t>(&copy - copies.data())];
            verdict = judge(run_test(interpreter, copy.program, files, test, limits), test);
            if (verdict.end == RunEnd::not_started) not_started = true;
        }
    };
#ifdef __EMSCRIPTEN__
    work();  // never reached in the browser: interpreter_path() is empty there
#else
    std::size_t workers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
#endif
}

// The first test the machine could not start, reported once as the grader's failure and
// never as a copy's: true when there was one.
bool machine_failed(const std::vector<GradedCopy>& copies) {
    for (const GradedCopy& copy : copies) {
        for (const Verdict& verdict : copy.verdicts) {
            if (verdict.end != RunEnd::not_started) continue;
            kivo_notice("impossible de faire passer les tests sur cette machine : %s (aucune copie n'est en faute)",
                        verdict.detail.c_str());
            return true;
        }
    }
    return false;
}

// "1 test réussi sur 2", "0 test réussi sur 3", "2 tests réussis sur 3".
std::string summary(std::size_t passed, std::size_t total) {
    return std::to_string(passed) + (passed > 1 ? " tests réussis sur " : " test réussi sur ") + std::to_string(total);
}

// A keyboard line shown inside « »: the learner sees what the test typed.
std::string typed_lines(const std::string& input) {
    std::string shown;
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t end = input.find('\n', pos);
        if (end == std::string::npos) end = input.size();
        shown += (shown.empty() ? "« " : " puis « ") + input.substr(pos, end - pos) + " »";
        pos = end + 1;
    }
    return shown;
}

// " (et 2 tests secrets, que ton professeur lancera)", or nothing without secret tests.
std::string secrets_note(const Exercise& exercise) {
    std::size_t secrets = exercise.absent_secrets;
    if (secrets == 0) return std::string();
    return " (et " + std::to_string(secrets) + (secrets > 1 ? " tests secrets, que ton professeur lancera)" : " test secret, que ton professeur lancera)");
}

void print_exercise(const Exercise& exercise, const std::string& path) {
    std::printf("📝 %s\n", exercise.title.c_str());
    if (!exercise.instructions.empty()) std::printf("\n%s", exercise.instructions.c_str());
    if (!exercise.starter.empty()) std::printf("\nCode de départ :\n%s", exercise.starter.c_str());
    for (const ExerciseFile& file : exercise.files) {
        std::printf("\nFichier fourni, à placer à côté de ton script : %s\n%s", file.name.c_str(), file.contents.c_str());
    }
    if (!exercise.tests.empty()) {
        const ExerciseTest& first = exercise.tests.front();
        std::printf("\nExemple (test %s) :\n", first.name.c_str());
        if (!first.input.empty()) std::printf("  au clavier : %s\n", typed_lines(first.input).c_str());
        std::printf("  sortie attendue :\n%s", first.output.c_str());
    }
    std::printf("\n%zu test%s%s. Pour vérifier ton script : kivo --exercice %s ton_script.ki\n", exercise.tests.size(),
                exercise.tests.size() > 1 ? "s" : "", secrets_note(exercise).c_str(), path.c_str());
}

// The first explanations of a failed test's run, on standard error (standard output is
// the check's report), under the learner's own file name instead of the test's copy.
void show_explanations(const std::string& explanations, const std::string& path) {
    const std::string copy = std::string("💡 ") + SCRIPT_COPY_NAME + ":";
    std::size_t shown = 0;
    for (std::size_t start = 0; start < explanations.size() && shown < 3; ++shown) {
        std::size_t end = explanations.find('\n', start);
        std::string line = explanations.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? explanations.size() : end + 1;
        if (line.compare(0, copy.size(), copy) == 0) line = "💡 " + path + ":" + line.substr(copy.size());
        flush_output();
        std::fprintf(stderr, "    %s\n", visible_text(line).c_str());
    }
}

int check_one(const Request& request, const Exercise& exercise, const std::string& interpreter) {
    std::vector<GradedCopy> copies;
    copies.push_back(checked_copy(request.scripts[0], public_digest(exercise)));
    std::printf("📝 %s\n", exercise.title.c_str());
    if (!copies[0].file.unreadable.empty()) {
        std::printf("✗ %s : %s\n", visible_text(copies[0].file.path).c_str(), copies[0].file.unreadable.c_str());
        return 1;
    }
    // The learner's run is explained as a plain run would be, under each failed test.
    RunLimits limits = request.limits;
    limits.explain = true;
    run_all(interpreter, exercise, limits, copies);
    if (machine_failed(copies)) return MACHINE_ERROR;
    const GradedCopy& copy = copies[0];
    for (std::size_t t = 0; t < exercise.tests.size(); ++t) {
        const Verdict& verdict = copy.verdicts[t];
        const ExerciseTest& test = exercise.tests[t];
        std::printf("%s%s%s %s\n", escape(verdict.passed ? "\033[32m" : "\033[31m"), verdict.passed ? "✓" : "✗",
                    escape("\033[0m"), test.name.c_str());
        if (verdict.passed) continue;
        if (!test.input.empty()) std::printf("    au clavier : %s\n", typed_lines(test.input).c_str());
        std::string reason = run_reason(verdict, request.limits);
        if (!reason.empty()) {
            std::printf("    %s\n", reason.c_str());
        } else {
            std::printf("%s", describe_difference(verdict.difference).c_str());
        }
        show_explanations(verdict.explanations, copies[0].file.path);
    }
    if (interrupt_requested() != 0) return 128 + interrupt_requested();
    std::size_t passed = passed_count(copy);
    bool all = passed == exercise.tests.size();
    int attempts = record_attempt(request.exercise_path, all);
    std::printf("%s", check_ending(exercise, passed, attempts).c_str());
    return all ? 0 : 1;
}


// Writes the report beside its final name, then renames it: a report read while
// the grading runs is the last whole one.
bool write_report(const std::string& path, const std::string& text) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        kivo_notice("impossible d'écrire le rapport « %s » : %s", shown_name(path).c_str(), error_text(errno).c_str());
        return false;
    }
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = close(fd) == 0 && written;
    // The report is the teacher's: readable as any file they write.
    mode_t mask = umask(0);
    umask(mask);
    written = written && chmod(temporary.c_str(), 0666 & ~mask) == 0 && rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        kivo_notice("impossible d'écrire le rapport « %s » : %s", shown_name(path).c_str(), error_text(errno).c_str());
        unlink(temporary.c_str());
    }
    return written;
}

int grade(const Request& request, const Exercise& exercise, const std::string& interpreter) {
    std::vector<GradedCopy> copies = prepare_class(request.intake, public_digest(exercise));
    RunLimits limits = request.limits;
    limits.explain = true;
    run_all(interpreter, exercise, limits, copies);
    if (interrupt_requested() != 0) return 128 + interrupt_requested();
    if (machine_failed(copies)) return MACHINE_ERROR;
    const ClassReport report{exercise, copies, request.intake.skipped, request.limits};
    bool details = request.details || (!request.csv && !request.spreadsheet && isatty(STDOUT_FILENO) != 0);
    if (request.csv || request.spreadsheet) {
        std::fputs(class_csv(report, request.spreadsheet).c_str(), stdout);
    } else {
        std::fputs(class_table(report).c_str(), stdout);
        if (details) std::fputs(class_details(report).c_str(), stdout);
    }
    if (!details) {
        // Never dropped in silence: what was left aside is said beside the table.
        for (const SkippedFile& file : request.intake.skipped) {
            kivo_notice("laissé de côté : %s (%s)", shown_name(file.path).c_str(), file.reason.c_str());
        }
    }
    if (!request.report_path.empty() && !write_report(request.report_path, class_html(report))) return 2;
    return class_complete(report) ? 0 : 1;
}

void refuse_c(Statement& statement) {
    kivo_errorf("%s est refusé : le code C d'un script corrigé ne s'exécute pas sur cette machine "
                "(kivo --exercice et --corriger le permettent avec --autoriser-c)",
                statement.command.name);
}

}  // namespace

int exercise_mode_index(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        for (const char* word : {"--exercice", "--corriger", "--distribuer"}) {
            if (std::strcmp(argv[i], word) == 0) return i;
        }
    }
    return 0;
}

std::string check_ending(const Exercise& whole, std::size_t passed, int failures) {
    const Exercise exercise = public_part(whole);
    std::string text = summary(passed, exercise.tests.size()) + secrets_note(exercise) + "\n";
    if (exercise.tests.empty()) {
        // Every test is secret: nothing to praise nor to hint at yet.
    } else if (passed == exercise.tests.size()) {
        text += "🎉 Bravo, tous les tests passent !\n";
    } else if (!exercise.hints.empty()) {
        std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(std::max(failures, 1)), exercise.hints.size());
        text += "💡 Indice " + std::to_string(shown) + " sur " + std::to_string(exercise.hints.size()) + " : " +
                exercise.hints[shown - 1];
    }
    return text;
}

int run_exercise_mode(int argc, char** argv, int mode) {
    Request request;
    if (!parse_request(argc, argv, mode, request)) return 2;
    const char* no_color = std::getenv("NO_COLOR");
    bool no_color_set = no_color != nullptr && no_color[0] != '\0';
    set_escapes_enabled(request.colours && !no_color_set && isatty(STDOUT_FILENO) != 0);
    Exercise exercise;
    if (!load_exercise(request.exercise_path, exercise, request.json)) return output_written() ? 2 : 1;
    int status = 0;
    // What a pupil checks and sees: the public tests, the secret ones only counted.
    if (!request.grading && !request.json) exercise = public_part(exercise);
    if (request.json) {
        std::printf("%s\n", exercise_json(exercise).c_str());
    } else if (request.distributing) {
        std::fputs(distributed_text(exercise).c_str(), stdout);
    } else if (!request.grading && request.scripts.empty()) {
        print_exercise(exercise, request.exercise_path);
    } else {
        std::string interpreter = interpreter_path(argv[0]);
        if (interpreter.empty()) {
            kivo_notice("impossible de retrouver le programme kivo lui-même pour lancer les tests");
            return 2;
        }
        // A signal stops every run in progress; their folders are removed before the end.
        catch_interrupts();
        prepare_runs();
        std::string refusal = confinement_refusal();
        request.limits.confined = refusal.empty();
        // Unconfined, a copy's C could reach the teacher's files and the grading itself.
        if (request.limits.allow_c && !request.limits.confined) {
            kivo_notice("--autoriser-c est refusé : %s ; le code C des copies ne tournerait pas à l'abri sur cette "
                        "machine (sans --autoriser-c, les tests tournent et le code C est refusé)",
                        refusal.c_str());
            return MACHINE_ERROR;
        }
        status = request.grading ? grade(request, exercise, interpreter) : check_one(request, exercise, interpreter);
    }
    return output_written() ? status : 1;
}

void refuse_native_code(State& state, std::vector<Command>& table) {
    table.assign(state.commands.begin(), state.commands.end());
    for (Command& row : table) {
        if (row.handler == handle_execute_c || row.handler == handle_package_charge) row.handler = refuse_c;
    }
    state.commands = table;
}
