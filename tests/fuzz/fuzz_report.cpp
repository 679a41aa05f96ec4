// libFuzzer target of the grader's report (make fuzz-report), also replayed over its
// corpus by fuzz_report_replay in the tests.
//
// One input is a class cut at its \x01 bytes: the exercise, then for each copy its file
// name, its pupil, its first test's output and its explanations; the bytes of the last
// piece choose the verdicts. Both CSV forms must give every row the same number of
// fields, none opening like a formula; the HTML file and the class view must hold no
// control or bidirectional character from a name, and the HTML no markup from one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exercise/report.h"

namespace {

[[noreturn]] void broken(const char* why, const std::string& text) {
    std::fprintf(stderr, "fuzz_report: %s\n%s\n", why, text.c_str());
    std::abort();
}

std::vector<std::string> pieces(std::string_view input) {
    std::vector<std::string> cut;
    while (true) {
        std::size_t mark = input.find('\x01');
        cut.emplace_back(input.substr(0, mark));
        if (mark == std::string_view::npos) return cut;
        input.remove_prefix(mark + 1);
    }
}

// The fields of each record, read as a spreadsheet reads them (quotes may hold the
// separator and line ends); false when a quote is left open.
bool field_counts(const std::string& csv, char separator, std::vector<std::size_t>& counts) {
    std::size_t fields = 1;
    bool quoted = false;
    bool field_start = true;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (field_start && std::string_view("=+-@\t\r").find(c) != std::string_view::npos && c != '\r') {
            return false;
        }
        field_start = false;
        if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            ++fields;
            field_start = true;
        } else if (c == '\n') {
            counts.push_back(fields);
            fields = 1;
            field_start = true;
        }
    }
    return !quoted;
}

void check_csv(const std::string& csv, char separator) {
    std::vector<std::size_t> counts;
    if (!field_counts(csv, separator, counts)) broken("a quote left open or a field like a formula", csv);
    for (std::size_t count : counts) {
        if (count != counts.front()) broken("rows of different lengths", csv);
    }
}

// A name's raw control byte or bidirectional mark reaching the teacher's screen.
bool raw_control(const std::string& text, const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool control = (c < 0x20 && c != '\n') || c == 0x7f;
        // U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069 (U+202F is French typography).
        auto second = i + 2 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        auto third = i + 2 < name.size() ? static_cast<unsigned char>(name[i + 2]) : 0;
        bool bidi = c == 0xE2 && ((second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
                                  (second == 0x81 && third >= 0xA6 && third <= 0xA9));
        if (!control && !bidi) continue;
        std::string mark = bidi ? name.substr(i, 3) : std::string(1, name[i]);
        if (text.find(mark) != std::string::npos) return true;
    }
    return false;
}

const Exercise& fallback_exercise() {
    static const Exercise exercise = [] {
        Exercise made;
        KexError error;
        parse_exercise("=== titre\nT\n=== test a\n=== sortie\n1\n=== test b\n=== entree\nx\n=== sortie\n2\n", made, error);
        return made;
    }();
    return exercise;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> cut = pieces(std::string_view(reinterpret_cast<const char*>(data), size));
    Exercise read;
    KexError error;
    const Exercise& exercise = parse_exercise(cut[0], read, error) ? read : fallback_exercise();
    const std::string& choices = cut.back();
    std::vector<GradedCopy> copies;
    std::vector<SkippedFile> skipped;
    // The pieces between the exercise and the choices, four to a copy.
    const std::size_t last = cut.size() - 1;
    auto piece = [&](std::size_t k) { return k < last ? cut[k] : std::string(); };
    for (std::size_t i = 1; i < last; i += 4) {
        GradedCopy copy;
        copy.file.path = cut[i];
        copy.file.pupil = piece(i + 1);
        std::size_t n = copies.size();
        auto choice = static_cast<unsigned char>(n < choices.size() ? choices[n] : 0);
        copy.file.link = (choice & 1) != 0;
        copy.file.ki_txt = (choice & 2) != 0;
        copy.not_utf8 = (choice & 4) != 0;
        if ((choice & 8) != 0) copy.file.unreadable = "fichier illisible";
        if (copy.file.unreadable.empty() && !copy.file.link) {
            for (std::size_t t = 0; t < exercise.tests.size(); ++t) {
                RunResult run;
                run.end = static_cast<RunEnd>((choice >> 4) % 6);
                run.output = t == 0 ? piece(i + 2) : exercise.tests[t].output;
                run.detail = "détail";
                run.signal = 9;
                Verdict verdict = judge(run, exercise.tests[t]);
                verdict.explanations = piece(i + 3);
                copy.verdicts.push_back(verdict);
            }
        }
        if ((choice & 0x80) != 0) skipped.push_back({copy.file.path, "laissé de côté"});
        copies.push_back(std::move(copy));
    }
    if (copies.empty()) return 0;
    const RunLimits limits;
    const ClassReport report{exercise, copies, skipped, limits};
    check_csv(class_csv(report, false), ',');
    std::string spreadsheet = class_csv(report, true);
    if (spreadsheet.rfind("\xEF\xBB\xBF", 0) == 0) spreadsheet.erase(0, 3);
    check_csv(spreadsheet, ';');
    const std::string details = class_details(report);
    const std::string html = class_html(report);
    // The same class under plain names: what the file holds without any name's text.
    std::vector<GradedCopy> plain = copies;
    for (GradedCopy& copy : plain) copy.file.path = copy.file.pupil = "x";
    const ClassReport plain_report{exercise, plain, skipped, limits};
    const std::string plain_html = class_html(plain_report);
    const std::string plain_details = class_details(plain_report);
    for (const GradedCopy& copy : copies) {
        // (The exercise's own test names are the teacher's, and may hold anything.)
        if ((raw_control(details, copy.file.path) && !raw_control(plain_details, copy.file.path)) ||
            (raw_control(html, copy.file.path) && !raw_control(plain_html, copy.file.path))) {
            broken("a name's control character shown raw", copy.file.path);
        }
    }
    // A name's '<' is written as a character reference, never as markup: the file holds
    // as many '<' as it does under plain names.
    if (std::count(html.begin(), html.end(), '<') != std::count(plain_html.begin(), plain_html.end(), '<')) {
        broken("a name's markup in the HTML file", html);
    }
    return 0;
}
