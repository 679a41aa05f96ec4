/*
 * Checks how an exercise file is read and how a pupil's output is compared with the expected one.
 * parse_exercise turns a text into an Exercise, or fails and fills a KexError with a line and a
 * message; both outcomes are tested, along with the time taken on a very large file.
 * first_difference then locates where two outputs part, and shown_lines turns its result into two
 * printable lines and a caret position. The tests share one constant text and no changing state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "exercise/difference.h"
#include "exercise/kex.h"

namespace {

// One text gathers the variations a valid file may have: words before the first section, a "\r\n"
// ending, blank lines around a section, two hints, a test without input, a clock for the exercise
// and another for one test, and a last line without its newline.
const char* const well_formed =
    "Pour le professeur : ce texte n'est montré à personne.\n"
    "=== titre\n"
    "Dire bonjour\n"
    "=== consigne\n"
    "\n"
    "Affiche Bonjour.\r\n"
    "\n"
    "=== depart\n"
    "# ton code ici\n"
    "=== indice\n"
    "ki.console\n"
    "=== indice\n"
    "Des apostrophes.\n"
    "=== horloge\n"
    "1700000000\n"
    "=== fichier outils.kim\n"
    "kiv.a = ki.console('a')\n"
    "=== test un\n"
    "=== entree\n"
    "Lea\n"
    "=== sortie\n"
    "\n"
    "Bonjour\n"
    "\n"
    "\n"
    "=== test deux\n"
    "=== horloge\n"
    "5\n"
    "=== sortie\n"
    "Bonjour";

TEST(ExerciseFile, ReadsEverySection) {
    Exercise exercise;
    KexError error;
    ASSERT_TRUE(parse_exercise(well_formed, exercise, error)) << error.line << ": " << error.message;
    EXPECT_EQ(exercise.title, "Dire bonjour");
    EXPECT_EQ(exercise.instructions, "Affiche Bonjour.\n");  // blank lines around dropped, \r too
    EXPECT_EQ(exercise.starter, "# ton code ici\n");
    ASSERT_EQ(exercise.hints.size(), 2u);
    EXPECT_EQ(exercise.hints[1], "Des apostrophes.\n");
    ASSERT_EQ(exercise.files.size(), 1u);
    EXPECT_EQ(exercise.files[0].name, "outils.kim");
    ASSERT_EQ(exercise.tests.size(), 2u);
    EXPECT_EQ(exercise.tests[0].input, "Lea\n");
    // The two blank lines at the end are dropped but the one at the start stays, unlike in the
    // instructions, where both sides are trimmed.
    EXPECT_EQ(exercise.tests[0].output, "\nBonjour\n");  // a leading empty line is output
    // Lines are counted from 1, including the words before the first section, and a test's line is
    // that of its "=== test" header.
    EXPECT_EQ(exercise.tests[0].line, 18);
    EXPECT_TRUE(exercise.tests[0].clock_fixed);
    EXPECT_EQ(exercise.tests[0].clock, 1700000000);  // the exercise's clock
    EXPECT_EQ(exercise.tests[1].clock, 5);           // its own
    // The file ends right after "Bonjour"; the newline is added in reading, so the output has the
    // same form wherever its section stands.
    EXPECT_EQ(exercise.tests[1].output, "Bonjour\n");
}

TEST(ExerciseFile, RefusesEachMalformedKindAtItsLine) {
    struct Case {
        const char* text;
        int line;
        const char* message_part;
    } cases[] = {
        {"=== test a\n=== sortie\nx\n", 1, "pas de titre"},
        {"=== titre\nT\n", 1, "aucun test"},
        {"=== titre\nT\n=== test a\n=== entree\n1\n=== test b\n=== sortie\n", 3, "« a » n'a pas de section « === sortie »"},
        {"=== titre\nT\n=== test a\n=== sortie\nx\n=== test b\n", 6, "« b » n'a pas de section"},
        {"=== titre\nT\n=== sorties\nx\n", 3, "section inconnue « === sorties »"},
        {"=== titre\nT\n=== sortie\nx\n", 3, "après un « === test NOM »"},
        {"=== titre\nT\n=== test\n=== sortie\n", 3, "attend un nom"},
        {"=== titre\nT\n=== test a\n=== sortie\n=== test a\n=== sortie\n", 5, "deux tests s'appellent « a »"},
        {"=== titre\nT\n=== test a\n=== sortie\n=== sortie\n", 5, "une seule section « === sortie »"},
        {"=== titre\nT\n=== titre\nU\n", 3, "un seul « === titre »"},
        {"=== titre\n\n", 1, "le titre est vide"},
        {"=== titre\nA\nB\n", 1, "tient sur une ligne"},
        {"=== titre\nT\n=== horloge\ndemain\n", 3, "nombre entier de secondes"},
        {"=== titre\nT\n=== horloge\n-5\n", 3, "nombre entier de secondes"},
        // 16 digits: more than --horloge takes, so every copy would fail on the option.
        {"=== titre\nT\n=== horloge\n1000000000000000\n", 3, "15 chiffres au plus"},
        {"=== titre\nT\n=== horloge\n+5\n", 3, "nombre entier de secondes"},
        {"=== titre\nT\n=== fichier ../x.kim\n", 3, "un nom simple"},
        {"=== titre\nT\n=== fichier script.ki\n", 3, "un nom simple"},
        {"=== titre\nT\n=== fichier a.kim\n=== fichier a.kim\n", 4, "« a.kim » est déjà donné"},
        {"=== titre\nT\n=== indice\n\n", 3, "l'indice est vide"},
        {"=== titre\nT\n=== test a\n=== sortie\nBonjour \xe9t\xe9\n", 5, "UTF-8"},
    };
    for (const Case& c : cases) {
        // Both objects are new for each case, so a line or message left by the previous one cannot
        // make a check pass.
        Exercise exercise;
        KexError error;
        EXPECT_FALSE(parse_exercise(c.text, exercise, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        // Only a distinctive part of the message is compared, so the rest of its wording may
        // change freely.
        EXPECT_NE(error.message.find(c.message_part), std::string::npos) << c.text << " gave: " << error.message;
    }
}

// A file may hold 16 MiB: its tests' names are checked for doubles without comparing
// each with all those before it (100,000 tests took 20 s so).
TEST(ExerciseFile, ManyTestsAreReadInLinearTime) {
    std::string text = "=== titre\nT\n";
    for (int i = 0; i < 100000; ++i) text += "=== test t" + std::to_string(i) + "\n=== sortie\nx\n";
    Exercise exercise;
    KexError error;
    // The steady clock never goes back, so a change of the system's time during the test cannot
    // distort the measure.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(parse_exercise(text, exercise, error)) << error.message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(exercise.tests.size(), 100000U);
}

// Lines count from 1 and columns from 0, and both are 0 when the texts agree. "Résultat: " is 10
// characters but 11 bytes, so the differing digit is at column 10. "é" and "è" share their first
// byte, yet the difference is at column 0, the start of the character and not its second byte.
TEST(Difference, FirstLineThatDiffersAndItsColumn) {
    struct Case {
        const char* expected;
        const char* obtained;
        bool same;
        std::size_t line;
        std::size_t column;
        bool expected_ended;
        bool obtained_ended;
    } cases[] = {
        {"a\nb\n", "a\nb\n", true, 0, 0, false, false},
        {"a\nb\n", "a\nb", true, 0, 0, false, false},          // a last line without its newline
        {"a\nb\n", "a\nb\n\n\n", true, 0, 0, false, false},    // empty lines at the end
        {"a\nbc\n", "a\nbd\n", false, 2, 1, false, false},
        {"Résultat: 5\n", "Résultat: 6\n", false, 1, 10, false, false},  // characters, not bytes
        {"é\n", "è\n", false, 1, 0, false, false},             // same first byte, another character
        {"a\nb\n", "a\n", false, 2, 0, false, true},
        {"a\n", "a\nb\n", false, 2, 0, true, false},
        {"a\n", "a \n", false, 1, 1, false, false},            // a space at the end counts
        {"\na\n", "a\n", false, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        Difference difference = first_difference(c.expected, c.obtained);
        EXPECT_EQ(difference.same, c.same) << c.expected << "|" << c.obtained;
        EXPECT_EQ(difference.line, c.line) << c.expected << "|" << c.obtained;
        EXPECT_EQ(difference.column, c.column) << c.expected << "|" << c.obtained;
        EXPECT_EQ(difference.expected_ended, c.expected_ended) << c.expected << "|" << c.obtained;
        EXPECT_EQ(difference.obtained_ended, c.obtained_ended) << c.expected << "|" << c.obtained;
    }
}

// The caret counts terminal columns of the shown text, after escapes and cuts. In "a\tb" the tab
// is written as two characters, so 1 + 2 puts it at 3. With 80 shared letters the last 60 are kept
// behind a one-column ellipsis, giving 1 + 60 = 61. A long tail is cut after 100 characters. When
// one line is simply shorter, the caret stands just past its end.
TEST(Difference, ShownLinesKeepTheCaretUnderTheDifference) {
    // Longer than the 60 characters of shared text kept before the difference, so the start of the
    // line has to be cut.
    const std::string shared(80, 'a');
    struct Case {
        std::string expected;
        std::string obtained;
        std::string shown_expected;
        std::string shown_obtained;
        std::size_t caret;
    } cases[] = {
        {"🔄 a", "🔄 b", "🔄 a", "🔄 b", 3},                  // an emoji takes two columns
        {"a\tb", "a\tc", "a\\tb", "a\\tc", 3},              // a tab would move the cursor
        {"a\rb", "a\x1b[31mb", "a\\rb", "a\\e[31mb", 1},   // so would \r and an escape
        {"a", "a\xc2\x9b" "2J", "a", "a\\xC2\\x9B2J", 1},  // and U+009B, a one-character CSI
        {shared + "X", shared + "Y", "…" + std::string(60, 'a') + "X", "…" + std::string(60, 'a') + "Y", 61},
        {std::string(150, 'b'), "c", std::string(100, 'b') + "…", "c", 0},
    };
    for (const Case& c : cases) {
        // The newline added to both sides makes each case a complete one-line output. The
        // Difference is passed straight on, so this covers the two functions working together.
        ShownLines shown = shown_lines(first_difference(c.expected + "\n", c.obtained + "\n"));
        EXPECT_EQ(shown.expected, c.shown_expected) << c.expected;
        EXPECT_EQ(shown.obtained, c.shown_obtained) << c.expected;
        EXPECT_EQ(shown.caret, c.caret) << c.expected;
    }
}

}  // namespace
