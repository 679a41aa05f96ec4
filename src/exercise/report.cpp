/*
 * Turns a class's copies into verdicts and into four reports: a terminal table, a CSV, a details
 * text and an HTML page. prepare_class loads each file of the intake into a GradedCopy, and judge
 * turns one run into a Verdict. The reports then read the verdicts held by each copy, matched to
 * the exercise's tests by index, so both lists must keep the same order. The CSV, the details and
 * the page share one analyse pass for the figures about the whole class, while shown_name,
 * html_escaped and csv_field make the pupils' text fit each output.
 */
#include "exercise/report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "base/escapes.h"

namespace {

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '.', ',');
    return shown + " s";
}

// The program as compared between copies: no '\r', no spaces or tabs at line ends,
// no blank line. Two pupils whose texts differ only there handed in the same program.
std::string normalised(const std::string& program) {
    // Works line by line: "a = 1 \r\n\n\nb" becomes "a = 1\nb\n". Spaces at the start of a line
    // are kept, so two programs that differ in indentation stay different.
    std::string out;
    std::size_t pos = 0;
    while (pos < program.size()) {
        std::size_t end = program.find('\n', pos);
        // A last line without a newline runs to the end of the text; pos then lands past the size
        // and ends the loop.
        if (end == std::string::npos) end = program.size();
        std::string line = program.substr(pos, end - pos);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) out += line + "\n";
        pos = end + 1;
    }
    return out;
}

// What the whole class's verdicts say, computed once for every form of the report.
struct Analysis {
    // The denominator of the rates per test. It can be smaller than the number of copies, since an
    // unreadable file gets no verdicts.
    std::size_t graded = 0;             // copies whose tests ran
    std::vector<std::size_t> passes;    // per test
    std::vector<std::vector<std::size_t>> identical;  // groups of copies, by index
    // The shift by one keeps 0 free for "in no group", so a reader must subtract 1 before indexing
    // `identical`.
    std::vector<std::size_t> same_group;  // per copy: its group + 1, or 0
    std::size_t first_failure_test = 0;   // the test most often failed first, when its count > 0
    std::size_t first_failure_count = 0;
    // Means something only when common_obtained_count is above 0, because an empty string is also
    // a possible obtained line.
    std::string common_obtained;          // the line most often obtained there
    std::size_t common_obtained_count = 0;
};

// One pass over the copies collects passes, first failures and normalised programs; the maxima and
// the groups are drawn from these afterwards. The obtained lines are counted for every test, since
// the test most often failed first is known only once all copies are read.
Analysis analyse(const ClassReport& report) {
    Analysis analysis;
    const std::size_t tests = report.exercise.tests.size();
    analysis.passes.assign(tests, 0);
    analysis.same_group.assign(report.copies.size(), 0);
    std::vector<std::size_t> first(tests, 0);
    std::map<std::string, std::size_t> obtained;
    std::vector<std::map<std::string, std::size_t>> obtained_at(tests);
    std::map<std::string, std::vector<std::size_t>> by_text;
    const std::string starter = normalised(report.exercise.starter);
    for (std::size_t c = 0; c < report.copies.size(); ++c) {
        const GradedCopy& copy = report.copies[c];
        // A copy without one verdict per test is left out of everything below, the search for
        // identical programs included. This also keeps verdicts[t] in range.
        if (copy.verdicts.size() != tests) continue;
        ++analysis.graded;
        bool first_seen = false;
        for (std::size_t t = 0; t < tests; ++t) {
            const Verdict& verdict = copy.verdicts[t];
            if (verdict.passed) {
                ++analysis.passes[t];
            } else if (!first_seen) {
                first_seen = true;
                // Only the first failed test of a copy is counted here, so the sum of `first` is
                // the number of graded copies with at least one failure.
                ++first[t];
                // A run that did not exit normally was not compared with the expected output, so
                // it has no obtained line to count.
                if (verdict.end == RunEnd::exited) {
                    const Difference& difference = verdict.difference;
                    // With obtained_ended set the key is the empty string, so such copies are
                    // counted together with those whose obtained line is empty.
                    ++obtained_at[t][difference.obtained_ended ? std::string() : difference.obtained];
                }
            }
        }
        // The starter code untouched, or nothing, is no copying.
        std::string text = normalised(copy.program);
        if (!text.empty() && text != starter) by_text[text].push_back(c);
    }
    // The strict comparison keeps the earliest test on a tie: first = {2, 5, 5} gives test 1 with
    // a count of 5.
    for (std::size_t t = 0; t < tests; ++t) {
        if (first[t] > analysis.first_failure_count) {
            analysis.first_failure_count = first[t];
            analysis.first_failure_test = t;
        }
    }
    // Without this guard, an exercise with no tests would index an empty obtained_at with the
    // default 0.
    if (analysis.first_failure_count > 0) {
        // The counts here may add up to less than first_failure_count, as timeouts and crashes are
        // not in the map. On a tie the line that sorts first wins, because a map iterates in key
        // order.
        for (const auto& [line, count] : obtained_at[analysis.first_failure_test]) {
            if (count > analysis.common_obtained_count) {
                analysis.common_obtained = line;
                analysis.common_obtained_count = count;
            }
        }
    }
    for (const auto& [text, group] : by_text) {
        if (group.size() < 2) continue;
        analysis.identical.push_back(group);
    }
    // by_text gave the groups in the order of the program texts. Indices inside a group are
    // ascending, so this sort orders the groups by their earliest copy, and the numbers in
    // same_group follow the order of the class.
    std::sort(analysis.identical.begin(), analysis.identical.end());
    for (std::size_t g = 0; g < analysis.identical.size(); ++g) {
        for (std::size_t c : analysis.identical[g]) analysis.same_group[c] = g + 1;
    }
    return analysis;
}

// How many other copies a remark names before it gives only the number of the rest.
constexpr std::size_t SAME_NAMED = 3;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is C3 A9, and A9 & C0
// gives 80, so it counts for one. Padding by bytes would shift the columns after an accented name.
std::size_t display_width(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The name written in the hand-in wins over the one attached to the file; a plain script, or a
// hand-in with an empty name, falls back on the file's.
std::string pupil_of(const GradedCopy& copy) {
    return copy.handin && !copy.header.pupil.empty() ? copy.header.pupil : copy.file.pupil;
}

// What the teacher should look at in one copy, each as a short phrase.
std::vector<std::string> remarks(const ClassReport& report, const Analysis& analysis, std::size_t c) {
    // The checks are independent, so one copy can collect several phrases; an empty result means
    // there is nothing to look at. The reason a file is unreadable is not among them, and
    // class_html adds it itself.
    const GradedCopy& copy = report.copies[c];
    std::vector<std::string> said;
    if (copy.file.link) said.emplace_back("lien symbolique");
    if (copy.file.ki_txt) said.emplace_back("nommé .ki.txt (extension cachée par Windows)");
    if (copy.not_utf8) said.emplace_back("pas en UTF-8 (enregistré en Latin-1 ?)");
    if (copy.other_exercise) said.push_back("rendu pour un autre exercice (« " + copy.header.title + " »)");
    // same_group holds the group plus one, hence the group - 1 below.
    if (std::size_t group = analysis.same_group[c]; group > 0) {
        // A few names say who; a whole class of the same starter would be a wall of them.
        const std::vector<std::size_t>& members = analysis.identical[group - 1];
        std::string others;
        std::size_t named = 0;
        for (std::size_t other : members) {
            if (other == c || named == SAME_NAMED) continue;
            others += (others.empty() ? "" : ", ") + report.copies[other].file.path;
            ++named;
        }
        // The copy itself is not counted among the others. In a group of 6, three of the 5 others
        // are named and the text ends with " et 2 autres"; in a group of 4 all three are named and
        // nothing is added.
        if (members.size() - 1 > named) others += " et " + std::to_string(members.size() - 1 - named) + " autres";
        said.push_back("identique à " + others);
    }
    return said;
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
    return text;
}

// Adding half of the whole before the division rounds to the nearest integer: 2 of 3 gives (200 +
// 1) / 3 = 67. A whole of 0 shows a dash instead of dividing by zero.
std::string percent(std::size_t part, std::size_t whole) {
    return whole == 0 ? "-" : std::to_string((part * 100 + whole / 2) / whole) + " %";
}

// Line breaks stay (a <pre> block keeps them); every other control is shown.
std::string html_escaped(const std::string& text) {
    std::string shown;
    std::size_t pos = 0;
    // The text is cut at its newlines so that shown_name receives only what lies between them. The
    // <= lets a text that ends in a newline take one last empty piece, which then leaves through
    // the break.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        shown += shown_name(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        shown += '\n';
        pos = end + 1;
    }
    // Escaping comes after shown_name, so whatever that function returns is escaped too. The
    // quotation mark is included, which makes the result usable inside a double-quoted attribute
    // as well.
    std::string out;
    for (char c : shown) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The copy's failing tests as the pupil would read them, one block each.
std::string failure_text(const ClassReport& report, const GradedCopy& copy, std::size_t t) {
    // Meant for a failed verdict at a valid index t. The difference is described only when
    // run_reason is empty, that is when the script exited normally and its output was compared.
    const Verdict& verdict = copy.verdicts[t];
    std::string reason = run_reason(verdict, report.limits);
    return reason.empty() ? describe_difference(verdict.difference) : "    " + reason + "\n";
}

}  // namespace

// Passing takes a normal exit and an output without a difference. For any other end the function
// returns before the comparison, so partial output is not judged and `difference` keeps its
// initial value.
Verdict judge(const RunResult& run, const ExerciseTest& test) {
    Verdict verdict;
    verdict.end = run.end;
    verdict.signal = run.signal;
    verdict.detail = run.detail;
    verdict.explanations = run.explanations;
    if (run.end != RunEnd::exited) return verdict;
    verdict.difference = first_difference(test.output, run.output);
    verdict.passed = verdict.difference.same;
    return verdict;
}

// An empty result means that the script exited normally, not that the test passed. first_failure
// and failure_text rely on this to choose between a reason and a difference.
std::string run_reason(const Verdict& verdict, const RunLimits& limits) {
    switch (verdict.end) {
    case RunEnd::exited: return std::string();
    case RunEnd::timed_out: return "le script tourne encore après " + seconds_text(limits.seconds) + " (une boucle sans fin ?)";
    case RunEnd::crashed: return "le script s'est arrêté brutalement (signal " + std::to_string(verdict.signal) + ")";
    case RunEnd::too_talkative:
        // The shift by 20 divides by 1048576 and rounds down, so a limit of 5242880 bytes is shown
        // as 5.
        return "le script affiche plus de " + std::to_string(limits.output_bytes >> 20) + " Mo (une boucle sans fin ?)";
    case RunEnd::not_started: return verdict.detail;
    case RunEnd::interrupted: return "correction interrompue";
    }
    // Reached only for a value outside the cases above. Having no default in the switch lets
    // compilers warn when a new RunEnd is not handled.
    return std::string();
}

// Takes the file by value and moves it into the copy, so everything after the move must read
// copy.file and not `file`.
GradedCopy prepare_copy(ClassFile file, const std::string& digest) {
    GradedCopy copy;
    copy.file = std::move(file);
    // An unreadable file keeps an empty program.
    if (!copy.file.unreadable.empty()) return copy;
    copy.not_utf8 = !well_formed_utf8(copy.file.text);
    copy.handin = read_handin(copy.file.text, copy.header);
    // For a hand-in only the program inside it is kept, while a plain script is its own program.
    // read_handin must run first, since it decides which case applies and receives the header.
    copy.program = copy.handin ? copy.header.program : copy.file.text;
    // A plain script carries no digest, so it cannot be reported as made for another exercise.
    copy.other_exercise = copy.handin && copy.header.digest != digest;
    return copy;
}

// Returns one copy per intake entry, in the same order: a file that cannot be read stays in the
// list with its reason instead of disappearing from the report.
std::vector<GradedCopy> prepare_class(const Intake& intake, const std::string& digest) {
    std::vector<GradedCopy> copies;
    // The loop variable is a copy on purpose: its text and its reason are filled in below and it
    // is then moved away, while the intake stays const.
    for (ClassFile file : intake.copies) {
        std::string reason;
        // An archive entry is not read from the disk here, and an entry already marked unreadable
        // keeps its first reason.
        if (!file.in_archive && file.unreadable.empty()) {
            // The extension is checked before reading, so another kind of file is refused without
            // being opened. A .ki.txt name is accepted through ki_txt and gets a remark later.
            if (!file.path.ends_with(".ki") && !file.ki_txt) {
                file.unreadable = "pas un script .ki";
            } else if (!read_class_file(file.path, MAX_SCRIPT_BYTES, file.text, reason)) {
                file.unreadable = reason;
            }
        }
        copies.push_back(prepare_copy(std::move(file), digest));
    }
    return copies;
}

// The exercise's files come first and win: if both the exercise and the hand-in have a file
// "outils.ki", the teacher's is kept and the pupil's is dropped.
std::vector<ExerciseFile> files_beside(const Exercise& exercise, const GradedCopy& copy) {
    std::vector<ExerciseFile> files = exercise.files;
    for (const ExerciseFile& module : copy.header.modules) {
        bool given = std::any_of(exercise.files.begin(), exercise.files.end(),
                                 [&](const ExerciseFile& file) { return file.name == module.name; });
        if (!given) files.push_back(module);
    }
    return files;
}

// A copy without verdicts counts 0, so unreadable files need no special case in the totals.
std::size_t passed_count(const GradedCopy& copy) {
    return static_cast<std::size_t>(
        std::count_if(copy.verdicts.begin(), copy.verdicts.end(), [](const Verdict& verdict) { return verdict.passed; }));
}

// An unreadable file is its own first failure. Otherwise the text is the name of the first failed
// test, followed by " : " and the reason when the script did not exit normally. It is empty when
// no verdict failed, and also when there are no verdicts at all.
std::string first_failure(const GradedCopy& copy, const Exercise& exercise, const RunLimits& limits) {
    if (!copy.file.unreadable.empty()) return copy.file.unreadable;
    for (std::size_t t = 0; t < copy.verdicts.size(); ++t) {
        if (copy.verdicts[t].passed) continue;
        std::string reason = run_reason(copy.verdicts[t], limits);
        return exercise.tests[t].name + (reason.empty() ? "" : " : " + reason);
    }
    return std::string();
}

std::string shown_name(const std::string& name) {
    std::string visible = visible_text(name);
    std::string shown;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        auto byte = static_cast<unsigned char>(visible[i]);
        // Gives 0 past the end, so a sequence cut short at the end of the name matches no case and
        // its bytes are copied as they are.
        auto at = [&](std::size_t k) -> unsigned { return i + k < visible.size() ? static_cast<unsigned char>(visible[i + k]) : 0u; };
        unsigned code = 0;
        std::size_t length = 0;
        if (byte == 0xE2 && at(1) == 0x80 && (at(2) == 0x8E || at(2) == 0x8F || (at(2) >= 0xAA && at(2) <= 0xAE))) {
            // The bytes E2 80 AE give 0x2000 + (0xAE - 0x80) = 0x202E.
            code = 0x2000u + (at(2) - 0x80u);  // U+200E, U+200F, U+202A..U+202E
            length = 3;
        } else if (byte == 0xE2 && at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9) {
            // The second byte is 81 here, so the base is 0x40 higher: E2 81 A6 gives 0x2040 + 0x26
            // = 0x2066.
            code = 0x2040u + (at(2) - 0x80u);  // U+2066..U+2069
            length = 3;
        } else if (byte == 0xD8 && at(1) == 0x9C) {
            code = 0x061C;  // the Arabic letter mark
            length = 2;
        }
        if (length == 0) {
            shown += visible[i];
            continue;
        }
        char text[16];
        std::snprintf(text, sizeof text, "\\u{%04X}", code);
        shown += text;
        // The loop's own ++i skips the last byte of the sequence.
        i += length - 1;
    }
    return shown;
}

// Compares with the exercise's test count and not with the number of verdicts, so a copy that
// could not be run prevents completeness as soon as the exercise has a test.
bool class_complete(const ClassReport& report) {
    return std::all_of(report.copies.begin(), report.copies.end(),
                       [&](const GradedCopy& copy) { return passed_count(copy) == report.exercise.tests.size(); });
}

std::string class_table(const ClassReport& report) {
    const Exercise& exercise = report.exercise;
    const std::vector<GradedCopy>& copies = report.copies;
    const std::size_t total = exercise.tests.size();
    std::size_t complete = 0;
    std::size_t points = 0;
    // Every copy enters these totals, including those without verdicts, which add 0 points. The
    // rates by test use only the graded copies, so the two can differ.
    for (const GradedCopy& copy : copies) {
        points += passed_count(copy);
        if (passed_count(copy) == total) ++complete;
    }
    std::string out = "📝 " + exercise.title + " : " + std::to_string(copies.size()) + " copie" + (copies.size() > 1 ? "s" : "") +
                      ", " + std::to_string(total) + " test" + (total > 1 ? "s" : "") + "\n";
    // A learner names their copy: a control byte in the name must not reach the terminal.
    std::vector<std::string> names;
    // The widest name must be known before the first row is written, hence a separate pass. The
    // width is taken after shown_name, since an escaped character is longer than the original.
    std::size_t width = 0;
    for (const GradedCopy& copy : copies) {
        names.push_back(shown_name(copy.file.path));
        width = std::max(width, display_width(names.back()));
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const GradedCopy& copy = copies[i];
        std::string failure = first_failure(copy, exercise, report.limits);
        out += names[i] + std::string(width - display_width(names[i]), ' ') + "  " + std::to_string(passed_count(copy)) + "/" +
               std::to_string(total) + (failure.empty() ? "" : "  premier échec : ") + failure + "\n";
    }
    char average[32];
    std::snprintf(average, sizeof average, "%.1f", static_cast<double>(points) / static_cast<double>(copies.size()));
    std::string shown = average;
    std::replace(shown.begin(), shown.end(), '.', ',');
    return out + std::to_string(complete) + " copie" + (complete > 1 ? "s" : "") + " sur " + std::to_string(copies.size()) +
           " réussi" + (complete > 1 ? "ssent" : "t") + " tous les tests ; moyenne " + shown + "/" + std::to_string(total) + "\n";
}

std::string csv_field(const std::string& text, char separator) {
    // A learner names their file and their hand-in: one starting like a formula (=, +,
    // -, @, a tab, a CR) would run in the teacher's spreadsheet, so it is opened with an
    // apostrophe and read as text, whichever the separator.
    bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    // The added apostrophe is not in the list of formula characters, so this recurses once and
    // then applies the usual quoting: =1;2 with the separator ; becomes "'=1;2" inside double
    // quotes.
    if (formula) return csv_field("'" + text, separator);
    // find_first_of reads this array as a C string, so the final '\0' is what ends it.
    const char special[] = {separator, '"', '\n', '\r', '\0'};
    if (text.find_first_of(special) == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quotation mark inside a quoted field is doubled, which is how CSV readers tell it from
        // the closing one.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The spreadsheet form differs in three ways: a semicolon as separator, CRLF line ends, and a
// UTF-8 byte order mark that lets a spreadsheet recognise the encoding of the accents. The plain
// form is ordinary comma-separated text for other tools.
std::string class_csv(const ClassReport& report, bool spreadsheet) {
    const Analysis analysis = analyse(report);
    const char separator = spreadsheet ? ';' : ',';
    const std::string line_end = spreadsheet ? "\r\n" : "\n";
    const std::string sep(1, separator);
    std::string out = spreadsheet ? "\xEF\xBB\xBF" : "";
    // The header must follow the order of the cells written per copy: five fixed columns, one per
    // test, then the remarks. A column added here needs its cell in the loop below.
    out += "fichier" + sep + "reussis" + sep + "total" + sep + "premier_echec" + sep + "eleve";
    for (const ExerciseTest& test : report.exercise.tests) out += sep + csv_field(test.name, separator);
    out += sep + "remarques" + line_end;
    const std::size_t total = report.exercise.tests.size();
    for (std::size_t c = 0; c < report.copies.size(); ++c) {
        const GradedCopy& copy = report.copies[c];
        // Names shown as at the terminal: a spreadsheet would turn a line around too.
        out += csv_field(shown_name(copy.file.path), separator) + sep + std::to_string(passed_count(copy)) + sep +
               std::to_string(total) + sep + csv_field(first_failure(copy, report.exercise, report.limits), separator) + sep +
               csv_field(shown_name(pupil_of(copy)), separator);
        for (std::size_t t = 0; t < total; ++t) {
            // The separator is written even when there is no verdict. The cell then stays empty,
            // distinct from the 0 of a failed test, and the remarks remain in their column.
            out += sep;
            if (t < copy.verdicts.size()) out += copy.verdicts[t].passed ? "1" : "0";
        }
        out += sep + csv_field(shown_name(joined(remarks(report, analysis, c), " ; ")), separator) + line_end;
    }
    return out;
}

// Builds the text in four parts: rates per test, first failure of each copy, copies to look at,
// and files set aside. Each of the last three is gathered or checked first, so that its heading
// appears only when it has content.
std::string class_details(const ClassReport& report) {
    const Analysis analysis = analyse(report);
    const Exercise& exercise = report.exercise;
    std::string out = "\nPar test (" + std::to_string(analysis.graded) + " copie" + (analysis.graded > 1 ? "s" : "") +
                      " corrigée" + (analysis.graded > 1 ? "s" : "") + ") :\n";
    for (std::size_t t = 0; t < exercise.tests.size(); ++t) {
        out += "  " + exercise.tests[t].name + (exercise.tests[t].secret ? " (secret)" : "") + "  " +
               std::to_string(analysis.passes[t]) + "/" + std::to_string(analysis.graded) + "  " +
               percent(analysis.passes[t], analysis.graded) + "\n";
    }
    if (analysis.first_failure_count > 0) {
        out += "Premier échec le plus fréquent : " + exercise.tests[analysis.first_failure_test].name + " (" +
               std::to_string(analysis.first_failure_count) + " copie" + (analysis.first_failure_count > 1 ? "s" : "") + ")";
        // A line obtained by a single copy says nothing about the class, so it is shown from two
        // copies on.
        if (analysis.common_obtained_count > 1) {
            out += " ; obtenu le plus souvent : « " + shown_name(analysis.common_obtained) + " » (" +
                   std::to_string(analysis.common_obtained_count) + " fois)";
        }
        out += "\n";
    }
    std::string failures;
    for (std::size_t c = 0; c < report.copies.size(); ++c) {
        const GradedCopy& copy = report.copies[c];
        // Copies that were not run are skipped here too, since they have no test output to
        // describe.
        if (copy.verdicts.empty() || passed_count(copy) == copy.verdicts.size()) continue;
        failures += "  " + shown_name(pupil_of(copy)) + " (" + shown_name(copy.file.path) + ")\n";
        for (std::size_t t = 0; t < copy.verdicts.size(); ++t) {
            if (copy.verdicts[t].passed) continue;
            failures += "   ✗ " + exercise.tests[t].name + "\n" + failure_text(report, copy, t);
            // The first explanation is the one a pupil reads first.
            const std::string& explained = copy.verdicts[t].explanations;
            // When there is no newline, find gives npos and substr keeps the whole text.
            if (!explained.empty()) failures += "    " + shown_name(explained.substr(0, explained.find('\n'))) + "\n";
            // Stops at the first failed test, which keeps one block per copy; class_html shows all
            // the failures.
            break;
        }
    }
    if (!failures.empty()) out += "Premier échec de chaque copie :\n" + failures;
    std::string look;
    for (std::size_t c = 0; c < report.copies.size(); ++c) {
        std::vector<std::string> said = remarks(report, analysis, c);
        if (!said.empty()) look += "  " + shown_name(report.copies[c].file.path) + " : " + shown_name(joined(said, " ; ")) + "\n";
    }
    if (!look.empty()) out += "À regarder :\n" + look;
    if (!report.skipped.empty()) {
        out += "Laissés de côté :\n";
        for (const SkippedFile& file : report.skipped) out += "  " + shown_name(file.path) + " : " + file.reason + "\n";
    }
    return out;
}

// Builds one page with its style inside, so it can be opened or printed without any other file.
// Text from the pupils and the exercise goes through html_escaped before it is added, and any new
// field of that kind must do the same.
std::string class_html(const ClassReport& report) {
    const Analysis analysis = analyse(report);
    const Exercise& exercise = report.exercise;
    const std::size_t total = exercise.tests.size();
    std::size_t complete = 0;
    std::size_t points = 0;
    for (const GradedCopy& copy : report.copies) {
        points += passed_count(copy);
        if (passed_count(copy) == total) ++complete;
    }
    char average[32];
    std::snprintf(average, sizeof average, "%.1f",
                  report.copies.empty() ? 0.0 : static_cast<double>(points) / static_cast<double>(report.copies.size()));
    std::string shown_average = average;
    std::replace(shown_average.begin(), shown_average.end(), '.', ',');
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Correction : " + html_escaped(exercise.title) + "</title>\n<style>\n"
        "body{font-family:system-ui,sans-serif;margin:1.5rem auto;max-width:60rem;padding:0 1rem;color:#111;line-height:1.4}\n"
        "table{border-collapse:collapse;margin:.5rem 0}th,td{border:1px solid #bbb;padding:.2rem .5rem;text-align:left}\n"
        "td.ok{color:#065f14}td.echec{color:#9b1111;font-weight:bold}pre{background:#f4f4f4;padding:.4rem;overflow-x:auto;white-space:pre-wrap}\n"
        "section.eleve{border-top:1px solid #999;margin-top:1rem;break-inside:avoid}\n"
        "@media print{body{margin:0;max-width:none}pre{background:none;border:1px solid #ccc}}\n"
        "</style>\n</head>\n<body>\n";
    out += "<h1>📝 " + html_escaped(exercise.title) + "</h1>\n";
    out += "<p>" + std::to_string(report.copies.size()) + " copie" + (report.copies.size() > 1 ? "s" : "") + ", " +
           std::to_string(total) + " test" + (total > 1 ? "s" : "") + " ; " + std::to_string(complete) + " copie" +
           (complete > 1 ? "s" : "") + " réussi" + (complete > 1 ? "ssent" : "t") + " tous les tests ; moyenne " +
           shown_average + "/" + std::to_string(total) + "</p>\n";
    out += "<h2>Par test</h2>\n<table>\n<tr><th>test</th><th>réussi par</th><th>taux</th></tr>\n";
    for (std::size_t t = 0; t < total; ++t) {
        out += "<tr><td>" + html_escaped(exercise.tests[t].name) + (exercise.tests[t].secret ? " (secret)" : "") + "</td><td>" +
               std::to_string(analysis.passes[t]) + "/" + std::to_string(analysis.graded) + "</td><td>" +
               percent(analysis.passes[t], analysis.graded) + "</td></tr>\n";
    }
    out += "</table>\n";
    if (analysis.first_failure_count > 0) {
        out += "<p>Premier échec le plus fréquent : <strong>" + html_escaped(exercise.tests[analysis.first_failure_test].name) +
               "</strong> (" + std::to_string(analysis.first_failure_count) + " copie" +
               (analysis.first_failure_count > 1 ? "s" : "") + ")";
        if (analysis.common_obtained_count > 1) {
            out += " ; obtenu le plus souvent : <code>" + html_escaped(analysis.common_obtained) + "</code> (" +
                   std::to_string(analysis.common_obtained_count) + " fois)";
        }
        out += "</p>\n";
    }
    out += "<h2>La classe</h2>\n<table>\n<tr><th>élève</th><th>fichier</th><th>réussis</th>";
    for (const ExerciseTest& test : exercise.tests) out += "<th>" + html_escaped(test.name) + "</th>";
    out += "<th>à regarder</th></tr>\n";
    for (std::size_t c = 0; c < report.copies.size(); ++c) {
        const GradedCopy& copy = report.copies[c];
        out += "<tr><td>" + html_escaped(pupil_of(copy)) + "</td><td>" + html_escaped(copy.file.path) + "</td><td>" +
               std::to_string(passed_count(copy)) + "/" + std::to_string(total) + "</td>";
        for (std::size_t t = 0; t < total; ++t) {
            // A missing verdict still needs its cell, or the last column would move under the
            // heading of a test.
            if (t >= copy.verdicts.size()) {
                out += "<td></td>";
            } else {
                out += copy.verdicts[t].passed ? "<td class=\"ok\">✓</td>" : "<td class=\"echec\">✗</td>";
            }
        }
        std::vector<std::string> said = remarks(report, analysis, c);
        // The reason goes first because the copy has no results to show, and remarks() does not
        // give it.
        if (!copy.file.unreadable.empty()) said.insert(said.begin(), copy.file.unreadable);
        out += "<td>" + html_escaped(joined(said, " ; ")) + "</td></tr>\n";
    }
    out += "</table>\n";
    if (!report.skipped.empty()) {
        out += "<h2>Laissés de côté</h2>\n<ul>\n";
        for (const SkippedFile& file : report.skipped) {
            out += "<li>" + html_escaped(file.path) + " : " + html_escaped(file.reason) + "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "<h2>Chaque copie</h2>\n";
    for (const GradedCopy& copy : report.copies) {
        out += "<section class=\"eleve\">\n<h3>" + html_escaped(pupil_of(copy)) + " — " + std::to_string(passed_count(copy)) +
               "/" + std::to_string(total) + "</h3>\n<p>" + html_escaped(copy.file.path) + "</p>\n";
        // The date, the number of checks and the hints seen come from the hand-in's header, so a
        // plain script has nothing to show here.
        if (copy.handin) {
            out += "<p>Rendu le " + html_escaped(copy.header.date) + " ; Vérifier : " + std::to_string(copy.header.checks) +
                   " fois" + (copy.header.last_check.empty() ? "" : " (dernier : " + html_escaped(copy.header.last_check) + ")") +
                   " ; indices vus : " + std::to_string(copy.header.hints) + "</p>\n";
        }
        if (!copy.file.unreadable.empty()) out += "<p>" + html_escaped(copy.file.unreadable) + "</p>\n";
        out += "<ul>\n";
        for (std::size_t t = 0; t < copy.verdicts.size(); ++t) {
            const Verdict& verdict = copy.verdicts[t];
            // The std::string is needed: without it the line would try to add two character
            // pointers, which does not compile.
            out += std::string("<li>") + (verdict.passed ? "✓ " : "✗ ") + html_escaped(exercise.tests[t].name);
            if (!verdict.passed) {
                // The <pre> keeps the line breaks that html_escaped leaves in place, so
                // differences over several lines stay readable.
                out += "\n<pre>" + html_escaped(failure_text(report, copy, t)) + "</pre>";
                if (!verdict.explanations.empty()) out += "\n<pre>" + html_escaped(verdict.explanations) + "</pre>";
            }
            out += "</li>\n";
        }
        out += "</ul>\n</section>\n";
    }
    return out + "</body>\n</html>\n";
}
