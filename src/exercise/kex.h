#pragma once
// The exercise file (.kex): a teacher's instructions, starter code, hints and the
// tests a learner's script must pass. Sections open with a line "=== nom"; the text
// before the first one is a comment for the teacher. docs/exercices.md states the
// format for every reader of it (the terminal and the page).
#include <string>
#include <vector>

// A file placed beside the script in each test's folder (a module to load, say).
struct ExerciseFile {
    std::string name;
    std::string contents;
};

struct ExerciseTest {
    std::string name;
    std::string input;   // the keyboard lines, each ending in '\n'
    std::string output;  // the expected standard output, each line ending in '\n'
    bool clock_fixed = false;
    long long clock = 0;  // seconds since 1970, when clock_fixed
    int line = 0;        // of its "=== test" line
};

struct Exercise {
    std::string title;
    std::string instructions;
    std::string starter;
    std::vector<std::string> hints;
    std::vector<ExerciseFile> files;
    std::vector<ExerciseTest> tests;
};

struct KexError {
    int line = 0;
    std::string message;
};

// The name the learner's script is copied under in a test's folder: no `=== fichier`
// may take it.
inline constexpr const char* SCRIPT_COPY_NAME = "script.ki";

// Reads the text of a .kex file. Section bodies lose a '\r' before each newline and
// their empty lines at the end (a blank line between two sections is layout), and
// every line ends in '\n'. False with `error` set for a file that cannot be used.
bool parse_exercise(const std::string& text, Exercise& exercise, KexError& error);

// The exercise as read, one JSON object (titre, consigne, depart, indices, fichiers,
// tests): what a page or a tool needs, so that none of them reads the format again.
std::string exercise_json(const Exercise& exercise);
// {"erreur":{"ligne":N,"message":"..."}} for a file that cannot be used.
std::string kex_error_json(const KexError& error);
