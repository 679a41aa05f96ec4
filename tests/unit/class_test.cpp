// Secret tests and the pupils' copy of an exercise; the class hand-ins and report.
#include <gtest/gtest.h>

#include <string>

#include "exercise/kex.h"

namespace {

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

Exercise read(const std::string& text) {
    Exercise exercise;
    KexError error;
    EXPECT_TRUE(parse_exercise(text, exercise, error)) << error.line << ": " << error.message;
    return exercise;
}

TEST(SecretTests, MarkedByTheirLastWord) {
    Exercise exercise = read(with_secrets);
    ASSERT_EQ(exercise.tests.size(), 3u);
    EXPECT_EQ(exercise.tests[1].name, "zoe");
    EXPECT_TRUE(exercise.tests[1].secret);
    EXPECT_EQ(exercise.tests[2].name, "secret");
    EXPECT_FALSE(exercise.tests[2].secret);
    EXPECT_EQ(secret_count(exercise), 1u);
}

TEST(SecretTests, ThePupilsCopyHoldsNoneOfThemButTheirCount) {
    Exercise teacher = read(with_secrets);
    std::string copy = distributed_text(teacher);
    EXPECT_EQ(copy.find("Zoé"), std::string::npos);
    EXPECT_EQ(copy.find("solution"), std::string::npos);  // the teacher's comment stays home
    Exercise pupil = read(copy);
    EXPECT_EQ(pupil.tests.size(), 2u);
    EXPECT_EQ(pupil.absent_secrets, 1u);
    EXPECT_EQ(secret_count(pupil), 1u);
    EXPECT_EQ(pupil.tests[0].clock, 1700000000);  // the exercise's clock, now the test's
    ASSERT_EQ(pupil.files.size(), 1u);
    // Distributed again, nothing changes, so both files have the same digest.
    EXPECT_EQ(distributed_text(pupil), copy);
    EXPECT_EQ(public_digest(pupil), public_digest(teacher));
    EXPECT_EQ(public_digest(teacher).size(), 16u);
    // Another exercise, another digest.
    Exercise other = teacher;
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

TEST(SecretTests, JsonMarksThemOnlyWhenThereAreSome) {
    EXPECT_EQ(exercise_json(read("=== titre\nT\n=== test a\n=== sortie\nA\n")).find("secret"), std::string::npos);
    std::string json = exercise_json(read(with_secrets));
    EXPECT_NE(json.find("\"horloge\":1700000000,\"secret\":true}"), std::string::npos) << json;
    EXPECT_NE(json.find("],\"secrets\":1}"), std::string::npos) << json;
}

}  // namespace
