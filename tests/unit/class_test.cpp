// Secret tests and the pupils' copy of an exercise; the class hand-ins and report.
#include <gtest/gtest.h>

#include <string>

#include "exercise/handin.h"
#include "exercise/intake.h"
#include "exercise/kex.h"
#include "exercise/report.h"

namespace {

// The words before the first "===" line belong to no section. The clock is given once for the
// exercise, and of the three tests only zoe's has a further word after its name, so one secret is
// expected among three.
const char* const with_secrets =
    "Pour le professeur : la solution est ki.console('Bonjour' + p).\n"
    "=== titre\n"
    "Saluer\n"
    "=== horloge\n"
    "1700000000\n"
    "=== fichier m.kim\n"
    "ki.fonction(kiv.a, 0)\n"
    "=== test lea\n"
    "=== entree\n"
    "Lea\n"
    "=== sortie\n"
    "Bonjour Lea\n"
    "=== test zoe secret\n"
    "=== entree\n"
    "Zoé\n"
    "=== sortie\n"
    "Bonjour Zoé\n"
    "=== test secret\n"  // a test named "secret" is public
    "=== sortie\n"
    "Bonjour\n";

// A failed parse is recorded without stopping the test, because ASSERT_TRUE cannot be used in a
// function that returns a value. The caller then gets whatever the parser left in exercise, so
// tests check sizes with ASSERT_EQ before indexing.
Exercise read(const std::string& text) {
    Exercise exercise;
    KexError error;
    EXPECT_TRUE(parse_exercise(text, exercise, error)) << error.line << ": " << error.message;
    return exercise;
}

TEST(SecretTests, MarkedByTheirLastWord) {
    // "=== test zoe secret" gives the name "zoe" and the mark; in "=== test secret" the single
    // word is the name, so no mark is left.
    Exercise exercise = read(with_secrets);
    ASSERT_EQ(exercise.tests.size(), 3u);
    EXPECT_EQ(exercise.tests[1].name, "zoe");
    EXPECT_TRUE(exercise.tests[1].secret);
    EXPECT_EQ(exercise.tests[2].name, "secret");
    EXPECT_FALSE(exercise.tests[2].secret);
    EXPECT_EQ(secret_count(exercise), 1u);
}

// The reader drops one '\r' before each newline: a line that still ends in one (a CRLF
// file's "\r\r\n", a test's name) keeps it in the pupils' copy read back.
TEST(SecretTests, ThePupilsCopyKeepsCarriageReturnsEndingLines) {
    // Three places end in "\r\r\n": a hint, a test's name and an output. Reading leaves "Un\r",
    // "a\r" and "x\r", so the copy must be written in a way that survives losing one more '\r' per
    // line.
    Exercise teacher = read("=== titre\nT\n=== indice\nUn\r\r\n=== test a\r\r\n=== sortie\nx\r\r\n");
    ASSERT_EQ(teacher.tests.size(), 1u);
    Exercise pupil = read(distributed_text(teacher));
    ASSERT_EQ(pupil.tests.size(), 1u);
    EXPECT_EQ(pupil.hints, teacher.hints);
    EXPECT_EQ(pupil.tests[0].name, teacher.tests[0].name);
    EXPECT_EQ(pupil.tests[0].output, teacher.tests[0].output);
    EXPECT_EQ(public_digest(pupil), public_digest(teacher));
}

TEST(SecretTests, ThePupilsCopyHoldsNoneOfThemButTheirCount) {
    Exercise teacher = read(with_secrets);
    std::string copy = distributed_text(teacher);
    // "Zoé" stands only in the secret test's input and expected output, so its absence shows that
    // both were left out.
    EXPECT_EQ(copy.find("Zoé"), std::string::npos);
    EXPECT_EQ(copy.find("solution"), std::string::npos);  // the teacher's comment stays home
    Exercise pupil = read(copy);
    EXPECT_EQ(pupil.tests.size(), 2u);
    EXPECT_EQ(pupil.absent_secrets, 1u);
    // The two tests in the copy, lea and the one named "secret", are public, so this 1 has to come
    // from absent_secrets: secret_count includes tests known only by their number.
    EXPECT_EQ(secret_count(pupil), 1u);
    EXPECT_EQ(pupil.tests[0].clock, 1700000000);  // the exercise's clock, now the test's
    ASSERT_EQ(pupil.files.size(), 1u);
    // Distributed again, nothing changes, so both files have the same digest.
    EXPECT_EQ(distributed_text(pupil), copy);
    // The pupil's file lacks zoe's input and output, so equal digests mean that the digest cannot
    // depend on them.
    EXPECT_EQ(public_digest(pupil), public_digest(teacher));
    EXPECT_EQ(public_digest(teacher).size(), 16u);
    // Another exercise, another digest.
    Exercise other = teacher;
    // Changing the expected output of a public test is enough to change the digest, whereas the
    // secret test's absence above was not.
    other.tests[0].output = "Salut Lea\n";
    EXPECT_NE(public_digest(other), public_digest(teacher));
}

TEST(SecretTests, CountSectionIsChecked) {
    const struct {
        const char* text;
        int line;  // 0: read
        const char* message;
    } cases[] = {
        {"=== titre\nT\n=== secrets\n3\n", 0, ""},  // every test secret: none in the pupil's copy
        {"=== titre\nT\n=== secrets\ndeux\n=== test a\n=== sortie\nA\n", 3, "attend le nombre de tests secrets"},
        {"=== titre\nT\n=== secrets\n-1\n=== test a\n=== sortie\nA\n", 3, "attend le nombre de tests secrets"},
        {"=== titre\nT\n=== secrets\n1\n=== secrets\n1\n=== test a\n=== sortie\nA\n", 5, "une seule section"},
        {"=== titre\nT\n=== test a\n=== secrets\n1\n=== sortie\nA\n", 4, "avant le premier test"},
        {"=== titre\nT\n=== secrets\n0\n", 1, "aucun test"},
        {"=== titre\nT\n=== test a secret\n=== sortie\nA\n=== test a\n=== sortie\nB\n", 6, "deux tests s'appellent « a »"},
    };
    for (const auto& each : cases) {
        Exercise exercise;
        KexError error;
        bool read_well = parse_exercise(each.text, exercise, error);
        EXPECT_EQ(read_well, each.line == 0) << each.text;
        if (each.line == 0) continue;
        EXPECT_EQ(error.line, each.line) << each.text;
        EXPECT_NE(error.message.find(each.message), std::string::npos) << each.text << " -> " << error.message;
    }
}

// The first exercise has no secret test, so the word must not appear at all, not even as a false
// flag or a zero count. In the second, the flag closes the test's object just after its clock, and
// the total closes the whole document after an array.
TEST(SecretTests, JsonMarksThemOnlyWhenThereAreSome) {
    EXPECT_EQ(exercise_json(read("=== titre\nT\n=== test a\n=== sortie\nA\n")).find("secret"), std::string::npos);
    std::string json = exercise_json(read(with_secrets));
    EXPECT_NE(json.find("\"horloge\":1700000000,\"secret\":true}"), std::string::npos) << json;
    EXPECT_NE(json.find("],\"secrets\":1}"), std::string::npos) << json;
}

TEST(HandIns, WrittenThenReadGiveTheSameWork) {
    HandIn work;
    work.pupil = "Dupont Léa";
    work.title = "Saluer\nquelqu'un";  // one comment line each: the break goes
    work.digest = "0123456789abcdef";
    work.date = "2026-12-26 15:04";
    work.last_check = "1 test réussi sur 2";
    work.checks = 3;
    work.hints = 2;
    // The second line imitates the mark that introduces a module, with a name the header really
    // lists, so the name alone cannot tell the reader where the program ends.
    work.program = "ki.lire.module('outils.kim')\n# fichier rendu : outils.kim\nkiv.a()";  // no final newline
    // The module's second line already begins with "#|", the prefix module lines carry in the
    // hand-in, so reading must take off one prefix and no more.
    work.modules = {{"outils.kim", "ki.fonction(kiv.a, 'ki.console('a')')\n#| a line of its own\n"}};
    std::string text = write_handin(work);
    // This variable hides the helper read() for the rest of the test.
    HandIn read;
    ASSERT_TRUE(read_handin(text, read)) << text;
    EXPECT_EQ(read.pupil, "Dupont Léa");
    EXPECT_EQ(read.title, "Saluer quelqu'un");
    EXPECT_EQ(read.checks, 3);
    EXPECT_EQ(read.hints, 2);
    EXPECT_EQ(read.last_check, "1 test réussi sur 2");
    // The program's own line that looks like a mark stays in the program.
    EXPECT_EQ(read.program, work.program + "\n");
    ASSERT_EQ(read.modules.size(), 1u);
    EXPECT_EQ(read.modules[0].contents, work.modules[0].contents);
    // A plain script, or a header that never ends, is graded as it is.
    EXPECT_FALSE(read_handin("ki.console('a')\n", read));
    // The header has no "# fin du rendu" line, so this is refused although its first line is
    // right.
    EXPECT_FALSE(read_handin("# Rendu Kivo\n# élève : x\nki.console('a')\n", read));
    // A module name the header did not list, or one that leaves the folder, is not placed.
    std::string forged = "# Rendu Kivo\n# fichiers : ../x.kim\n# fin du rendu\nki.console('a')\n# fichier rendu : ../x.kim\n#| y\n";
    // The header does list "../x.kim", so it is the path that keeps the module out, not a missing
    // entry. The hand-in itself is still accepted. The variable held a module after the first
    // reading, so an empty list also shows that nothing was carried over.
    ASSERT_TRUE(read_handin(forged, read));
    EXPECT_TRUE(read.modules.empty());
}

// Accents are dropped, ligatures become two letters, and a run of other characters becomes one
// underscore, removed at either end: "Saluer quelqu'un !" gives "Saluer_quelqu_un". Dots and
// slashes go the same way, so "../../etc/passwd" gives "etc_passwd" and no path remains. Empty
// parts fall back to "eleve" and "exercice".
TEST(HandIns, FileNamesAndPupils) {
    const struct {
        const char* pupil;
        const char* exercise;
        const char* file;
    } names[] = {
        {"Dupont Léa", "03_saluer", "Dupont_Lea-03_saluer.ki"},
        {"  Œdipe d'Ærø  ", "Saluer quelqu'un !", "OEdipe_d_AEro-Saluer_quelqu_un.ki"},
        {"../../etc/passwd", "x", "etc_passwd-x.ki"},
        {"", "", "eleve-exercice.ki"},
        {"\u202Egpj.ki", "a", "gpj_ki-a.ki"},
    };
    for (const auto& each : names) EXPECT_EQ(handin_file_name(each.pupil, each.exercise), each.file) << each.pupil;
    // The pupil is what precedes the first underscore of a folder name, or a file name without its
    // extensions: "martin.ki.txt" loses both. ".ki" is kept whole, since removing the extension
    // would leave no name.
    const struct {
        const char* name;
        const char* pupil;
    } folders[] = {
        {"Dupont Léa_4242_assignsubmission_file_", "Dupont Léa"},
        {"Dupont Léa_assignsubmission_onlinetext_", "Dupont Léa"},
        {"martin.ki.txt", "martin"},
        {"durand.ki", "durand"},
        {".ki", ".ki"},
    };
    for (const auto& each : folders) EXPECT_EQ(pupil_from_name(each.name), each.pupil) << each.name;
}

// A field starting with '=', '-' or '@' gets an apostrophe so that a spreadsheet takes it as text,
// even the number "-2,5". Quoting comes after that and depends on the separator: "a;b" is quoted
// for ';' but not for ','. Inner quotes are doubled.
TEST(ClassReport, FieldsAndNamesAreSafeToShow) {
    const struct {
        const char* text;
        char separator;
        const char* field;
    } fields[] = {
        {"=1+1", ',', "'=1+1"},
        {"=1+1", ';', "'=1+1"},
        {"a;b", ';', "\"a;b\""},
        {"a;b", ',', "a;b"},
        {"-2,5", ';', "'-2,5"},
        {"@x;=y", ';', "\"'@x;=y\""},
        {"dit \"oui\"", ',', "\"dit \"\"oui\"\"\""},
        {"plain", ';', "plain"},
    };
    for (const auto& each : fields) EXPECT_EQ(csv_field(each.text, each.separator), each.field) << each.text;
    // U+202E makes the text after it display right to left, so "gpj.ki" would look like "ik.jpg".
    // It is written out as an escape instead.
    EXPECT_EQ(shown_name("\u202Egpj.ki"), "\\u{202E}gpj.ki");
    EXPECT_EQ(shown_name("a\u2066b\u200Fc\u061Cd"), "a\\u{2066}b\\u{200F}c\\u{061C}d");
    // ESC followed by "[2J" clears a terminal's screen. The control byte alone is escaped; the
    // accented letter is left as it is.
    EXPECT_EQ(shown_name("x\x1b[2J é"), "x\\x1b[2J é");
}

}  // namespace
