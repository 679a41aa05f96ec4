/*
 * Reads the text of an exercise and writes it back in its public form. parse_exercise cuts the
 * text into raw sections, then build checks them in order and fills the Exercise, stopping at the
 * first error with its line. public_part replaces the secret tests by their count;
 * distributed_text writes that part so that parse_exercise can read it again, and public_digest
 * hashes this same text. The JSON functions give an exercise or an error to a program that shows
 * it.
 */
#include "exercise/kex.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "base/args.h"
#include "base/json.h"

namespace {

// A section as read, with the line number of its header.
struct RawSection {
    // `name` is the rest of the header line, empty when there is none. `lines` holds the body
    // without line ends, and `line` counts from 1 so that errors point into the file.
    std::string kind;
    std::string name;
    int line = 0;
    std::vector<std::string> lines;
};

// Empty lines at the end are always dropped; those at the start only on request, since in a file
// or a test's text they are content. The lines "", "a", "", "b", "" give "a\n\nb\n" when skipping
// and "\na\n\nb\n" otherwise. A body of empty lines alone gives "".
std::string joined(const std::vector<std::string>& lines, bool skip_leading_empty) {
    std::size_t begin = 0;
    std::size_t end = lines.size();
    while (end > 0 && lines[end - 1].empty()) --end;
    if (skip_leading_empty) {
        while (begin < end && lines[begin].empty()) ++begin;
    }
    std::string text;
    for (std::size_t i = begin; i < end; ++i) text += lines[i] + "\n";
    return text;
}

// Returns false every time, so that a caller can set the error and leave in one statement.
bool fail(KexError& error, int line, std::string message) {
    error.line = line;
    error.message = std::move(message);
    return false;
}

// The section's text without the spaces and line ends around it.
std::string trimmed_text(const RawSection& section) {
    std::string text = joined(section.lines, true);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// A whole number written with digits only, spaces around allowed.
bool read_count(const RawSection& section, long long& value) {
    std::string text = trimmed_text(section);
    // strtoll sets errno only when it fails, so an old value must be cleared first or a good
    // number could look out of range.
    errno = 0;
    char* end = nullptr;
    value = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    // The empty test comes first because `end` is still null in that case. "2 tests" fails on the
    // character left at `end`, and a number too long for long long fails on ERANGE. The sign tests
    // look at the text, since strtoll itself would take "+2" or "-0".
    return !text.empty() && *end == '\0' && errno != ERANGE && value >= 0 && text[0] != '+' && text[0] != '-';
}

bool read_clock(const RawSection& section, long long& clock, KexError& error) {
    // The interpreter's own rule: a clock it would refuse fails here, not in every copy's run.
    if (!read_clock_seconds(trimmed_text(section), clock)) {
        return fail(error, section.line,
                    "l'horloge doit être un nombre entier de secondes depuis 1970, de 15 chiffres au plus "
                    "(par exemple 1700000000)");
    }
    return true;
}

// More secret tests than any file could hold: a count past it is a typing slip.
constexpr long long MAX_ABSENT_SECRETS = 1000000;

// Shown when a section is unknown. It has to follow the branches of build by hand: a kind added
// there must be added here too.
const char* const known_sections = "titre, consigne, depart, indice, horloge, fichier, test, entree, sortie, secrets";

// "=== test NOM secret": the last word marks it (a test named "secret" alone is public).
constexpr std::string_view SECRET_MARK = " secret";

// One pass over the sections, where `test` points to the test being filled. Once a first test is
// open there is always a current one, so a later clock, input or output belongs to the latest test
// even if a hint stands between them. On failure `exercise` is left partly filled.
bool build(const std::vector<RawSection>& sections, Exercise& exercise, KexError& error) {
    bool has_title = false;
    bool has_instructions = false;
    bool has_starter = false;
    bool has_secrets = false;
    // Points into exercise.tests, whose elements may move when it grows, so it is set again right
    // after each emplace_back and not used in between.
    ExerciseTest* test = nullptr;
    bool test_has_input = false;
    bool test_has_output = false;
    bool test_has_clock = false;
    bool exercise_clock_fixed = false;
    long long exercise_clock = 0;
    // Names already given, looked up in a set: a file of many tests reads in n log n.
    std::set<std::string> test_names;
    std::set<std::string> file_names;
    // A test can only be judged complete once the next one starts or the file ends, so this runs
    // at both places. The error carries the line of the test's own header, not that of the section
    // being read.
    auto close_test = [&]() {
        if (test != nullptr && !test_has_output) {
            return fail(error, test->line, "le test « " + test->name + " » n'a pas de section « === sortie »");
        }
        return true;
    };
    for (const RawSection& section : sections) {
        const std::string& kind = section.kind;
        bool in_test = test != nullptr;
        if (kind == "titre") {
            if (has_title) return fail(error, section.line, "un seul « === titre » par exercice");
            std::string title = joined(section.lines, true);
            if (title.empty()) return fail(error, section.line, "le titre est vide");
            // joined ends its text with '\n', so after this pop any '\n' that remains means a
            // second line.
            title.pop_back();
            if (title.find('\n') != std::string::npos) return fail(error, section.line, "le titre tient sur une ligne");
            exercise.title = title;
            has_title = true;
        } else if (kind == "consigne" || kind == "depart") {
            // The two kinds share their rule; the reference picks the flag to test and to set.
            bool& seen = kind == "consigne" ? has_instructions : has_starter;
            if (seen) return fail(error, section.line, "une seule section « === " + kind + " » par exercice");
            seen = true;
            (kind == "consigne" ? exercise.instructions : exercise.starter) = joined(section.lines, true);
        } else if (kind == "indice") {
            std::string hint = joined(section.lines, true);
            if (hint.empty()) return fail(error, section.line, "l'indice est vide");
            exercise.hints.push_back(hint);
        } else if (kind == "fichier") {
            if (!plain_file_name(section.name)) {
                return fail(error, section.line,
                            "« === fichier NOM » attend un nom simple, sans dossier ni point au début, autre que " +
                                std::string(SCRIPT_COPY_NAME));
            }
            if (!file_names.insert(section.name).second) {
                return fail(error, section.line, "le fichier « " + section.name + " » est déjà donné");
            }
            // Leading empty lines stay, as they are part of the file's contents.
            exercise.files.push_back({section.name, joined(section.lines, false)});
        } else if (kind == "horloge") {
            long long clock = 0;
            if (!read_clock(section, clock, error)) return false;
            // The place decides the scope: before the first test the clock is for the whole
            // exercise, after a test's header it is for that test alone.
            if (in_test) {
                if (test_has_clock) return fail(error, section.line, "une seule horloge par test");
                test_has_clock = true;
                test->clock_fixed = true;
                test->clock = clock;
            } else {
                if (exercise_clock_fixed) return fail(error, section.line, "une seule horloge pour tout l'exercice");
                exercise_clock_fixed = true;
                exercise_clock = clock;
            }
        } else if (kind == "secrets") {
            // Counts tests this file does not hold. It is separate from tests marked secret, and
            // secret_count adds the two.
            if (in_test) return fail(error, section.line, "« === secrets » vient avant le premier test");
            if (has_secrets) return fail(error, section.line, "une seule section « === secrets » par exercice");
            has_secrets = true;
            long long count = 0;
            if (!read_count(section, count) || count > MAX_ABSENT_SECRETS) {
                return fail(error, section.line, "« === secrets » attend le nombre de tests secrets (par exemple 2)");
            }
            exercise.absent_secrets = static_cast<std::size_t>(count);
        } else if (kind == "test") {
            if (!close_test()) return false;
            std::string name = section.name;
            // The size must be greater than the mark's 7 characters, so "secret" alone stays a
            // public test's name, while "accents secret" becomes the secret test "accents".
            bool secret = name.size() > SECRET_MARK.size() && name.ends_with(SECRET_MARK);
            if (secret) {
                name.resize(name.size() - SECRET_MARK.size());
                while (!name.empty() && name.back() == ' ') name.pop_back();
            }
            if (name.empty()) return fail(error, section.line, "« === test » attend un nom : === test NOM");
            // Compared once the mark is gone, so "accents" and "accents secret" clash. Errors and
            // results name a test without its mark, and two alike could not be told apart.
            if (!test_names.insert(name).second) {
                return fail(error, section.line, "deux tests s'appellent « " + name + " »");
            }
            exercise.tests.emplace_back();
            test = &exercise.tests.back();
            test->name = name;
            test->secret = secret;
            test->line = section.line;
            test_has_input = test_has_output = test_has_clock = false;
        } else if (kind == "entree" || kind == "sortie") {
            if (!in_test) return fail(error, section.line, "« === " + kind + " » vient après un « === test NOM »");
            // The flag records that the section was there, not that it had text: a program that
            // prints nothing is tested with an empty « === sortie », and close_test accepts it.
            bool& seen = kind == "entree" ? test_has_input : test_has_output;
            if (seen) return fail(error, section.line, "une seule section « === " + kind + " » par test");
            seen = true;
            (kind == "entree" ? test->input : test->output) = joined(section.lines, false);
        } else {
            return fail(error, section.line, "section inconnue « === " + kind + " » (connues : " + known_sections + ")");
        }
    }
    if (!close_test()) return false;
    if (!has_title) return fail(error, 1, "pas de titre : ajoutez une section « === titre »");
    // A pupil's copy of an exercise whose tests are all secret has none of its own.
    if (exercise.tests.empty() && exercise.absent_secrets == 0) {
        return fail(error, 1, "aucun test : ajoutez « === test NOM » suivi de « === sortie »");
    }
    // A test's own clock wins; the exercise's clock only fills the gaps. From here on each test
    // carries its clock itself, and the exercise keeps no trace of a common one.
    for (ExerciseTest& each : exercise.tests) {
        if (!each.clock_fixed && exercise_clock_fixed) {
            each.clock_fixed = true;
            each.clock = exercise_clock;
        }
    }
    return true;
}

}  // namespace

// Reads the lead byte to know how many bytes must follow, then wants each of them to start with
// the bits 10. "é" is C3 A9: C3 asks for one more, A9 >> 6 is 2, and the index moves on by 2. A
// sequence cut short by the end of the text is refused, as are a zero byte and the lead bytes 80
// to C1 and F5 to FF.
bool well_formed_utf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0) return false;
        std::size_t extra = 0;
        if (byte >= 0xC2 && byte <= 0xDF) {
            extra = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            extra = 2;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            extra = 3;
        } else if (byte >= 0x80) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        i += extra + 1;
    }
    return true;
}

// The limit of 100 is in bytes, so an accented letter counts for two. SCRIPT_COPY_NAME is kept
// back, since a file of the exercise may not take that name.
bool plain_file_name(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 100) return false;
    if (name.find('/') != std::string::npos || name == SCRIPT_COPY_NAME) return false;
    return name.find_first_of(" \t") == std::string::npos;
}

// Clears `exercise` first, so nothing of an earlier reading stays. Text before the first section
// is ignored, though it must still be UTF-8. An empty text has no section and fails in build for
// want of a title.
bool parse_exercise(const std::string& text, Exercise& exercise, KexError& error) {
    exercise = Exercise{};
    std::vector<RawSection> sections;
    std::size_t pos = 0;
    int line_number = 0;
    while (pos < text.size()) {
        ++line_number;
        std::size_t end = text.find('\n', pos);
        std::size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, (end == std::string::npos ? text.size() : end) - pos);
        pos = next;
        // Takes off a single '\r', the one of a Windows line end; distributed_text relies on it
        // being exactly one.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Checked line by line so the error can name the line. Cutting at '\n' splits no
        // character, as that byte is never part of a longer sequence.
        if (!well_formed_utf8(line)) return fail(error, line_number, "texte qui n'est pas de l'UTF-8 (enregistrez le fichier en UTF-8)");
        // The space is part of the mark: a line "===" is body text, while a body line starting
        // with "=== " opens a section, with no way to escape it.
        if (line.rfind("=== ", 0) == 0) {
            RawSection section;
            std::string header = line.substr(4);
            while (!header.empty() && header.back() == ' ') header.pop_back();
            std::size_t space = header.find(' ');
            // Without a space the whole header is the kind. With one, as in "test   Deux mots",
            // the kind is "test" and the name "Deux mots": only the first run of spaces separates.
            // Trailing spaces are already gone, so a character other than a space is sure to be
            // found.
            section.kind = header.substr(0, space);
            if (space != std::string::npos) {
                std::size_t start = header.find_first_not_of(' ', space);
                section.name = header.substr(start);
            }
            section.line = line_number;
            sections.push_back(std::move(section));
        } else if (!sections.empty()) {
            sections.back().lines.push_back(line);
        }
    }
    return build(sections, exercise, error);
}

// Gives the same number for a full exercise and its public part: three tests of which one is
// secret count 1 + 0, and the public part, with two tests left, counts 0 + 1.
std::size_t secret_count(const Exercise& exercise) {
    auto present = std::count_if(exercise.tests.begin(), exercise.tests.end(), [](const ExerciseTest& test) { return test.secret; });
    return static_cast<std::size_t>(present) + exercise.absent_secrets;
}

Exercise public_part(const Exercise& exercise) {
    Exercise part = exercise;
    // Counted on the full exercise, not on `part` after the erase, where the secret tests would be
    // gone. Taking the public part twice changes nothing more.
    part.absent_secrets = secret_count(exercise);
    std::erase_if(part.tests, [](const ExerciseTest& test) { return test.secret; });
    return part;
}

std::string distributed_text(const Exercise& exercise) {
    const Exercise part = public_part(exercise);
    // Every body is kept whole: its lines end in '\n', and none opens a section. A line
    // (a header with a test's name too) that ends in '\r' gets one more, the one the
    // reader drops before a newline.
    auto section = [](const std::string& header, const std::string& body) {
        // A body line "a\r" is written as "a\r\r\n"; parse_exercise drops one '\r' and finds "a\r"
        // again.
        const std::string lines = "=== " + header + "\n" + body;
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == '\n' && i > 0 && lines[i - 1] == '\r') text += '\r';
            text += lines[i];
        }
        return text;
    };
    std::string text = section("titre", part.title + "\n");
    if (!part.instructions.empty()) text += section("consigne", part.instructions);
    if (!part.starter.empty()) text += section("depart", part.starter);
    for (const std::string& hint : part.hints) text += section("indice", hint);
    for (const ExerciseFile& file : part.files) text += section("fichier " + file.name, file.contents);
    // Must come before the tests, because build refuses « === secrets » once a test is open.
    if (part.absent_secrets > 0) text += section("secrets", std::to_string(part.absent_secrets) + "\n");
    for (const ExerciseTest& test : part.tests) {
        text += section("test " + test.name, "");
        // Written for each test even when the file had one clock for the whole exercise, since
        // build copied it into the tests.
        if (test.clock_fixed) text += section("horloge", std::to_string(test.clock) + "\n");
        // A missing input reads back as an empty one, so it can be left out. The output is written
        // even when empty, as build refuses a test without it.
        if (!test.input.empty()) text += section("entree", test.input);
        text += section("sortie", test.output);
    }
    return text;
}

// An exercise and its public part have the same digest, so a teacher's full file matches the
// pupil's copy. Editing a secret test leaves it unchanged as long as their number stays the same.
// A change in what distributed_text writes changes the digests too, and hand-ins made before would
// no longer match.
std::string public_digest(const Exercise& exercise) {
    // FNV-1a, 64 bits: it tells exercises apart, it protects nothing.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : distributed_text(exercise)) {
        // Through unsigned char, because a plain char may be negative for the bytes of an accented
        // letter and would then flip the high bits of the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    // Sixteen hexadecimal digits, padded with zeros on the left, and the closing zero byte.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Writes each test it is given, a secret one with its input and output too; a caller that must not
// show them passes public_part(exercise). A test without a fixed clock gets "horloge":null.
std::string exercise_json(const Exercise& exercise) {
    std::string out = "{\"titre\":" + json_string(exercise.title) + ",\"consigne\":" + json_string(exercise.instructions) +
                      ",\"depart\":" + json_string(exercise.starter) + ",\"indices\":[";
    for (std::size_t i = 0; i < exercise.hints.size(); ++i) out += (i > 0 ? "," : "") + json_string(exercise.hints[i]);
    out += "],\"fichiers\":[";
    for (std::size_t i = 0; i < exercise.files.size(); ++i) {
        // The std::string is needed here: the separator and the text after it are both plain
        // literals, which '+' cannot join.
        out += std::string(i > 0 ? "," : "") + "{\"nom\":" + json_string(exercise.files[i].name) +
               ",\"contenu\":" + json_string(exercise.files[i].contents) + "}";
    }
    out += "],\"tests\":[";
    for (std::size_t i = 0; i < exercise.tests.size(); ++i) {
        const ExerciseTest& test = exercise.tests[i];
        out += std::string(i > 0 ? "," : "") + "{\"nom\":" + json_string(test.name) + ",\"entree\":" +
               json_string(test.input) + ",\"sortie\":" + json_string(test.output) +
               ",\"horloge\":" + (test.clock_fixed ? std::to_string(test.clock) : "null") +
               (test.secret ? ",\"secret\":true}" : "}");
    }
    // Only an exercise with secret tests says so: every other one reads as it always did.
    std::size_t secrets = secret_count(exercise);
    return out + "]" + (secrets > 0 ? ",\"secrets\":" + std::to_string(secrets) : "") + "}";
}

// The line counts from 1, as in KexError. The message goes through json_string because it may
// quote names taken from the file.
std::string kex_error_json(const KexError& error) {
    return "{\"erreur\":{\"ligne\":" + std::to_string(error.line) + ",\"message\":" + json_string(error.message) + "}}";
}
