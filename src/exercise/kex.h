#pragma once
// The exercise file (.kex): a teacher's instructions, starter code, hints and the
// tests a learner's script must pass. Sections open with a line "=== nom"; the text
// before the first one is a comment for the teacher. docs/exercices.md states the
// format for every reader of it (the terminal and the page).
#include <cstddef>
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
    bool secret = false;  // "=== test NOM secret": run by the teacher's grading only
};

struct Exercise {
    std::string title;
    std::string instructions;
    std::string starter;
    std::vector<std::string> hints;
    std::vector<ExerciseFile> files;
    std::vector<ExerciseTest> tests;
    // Secret tests left out of this copy ("=== secrets N" in a pupil's copy): only
    // their count is known, so that a check can say the teacher runs more.
    std::size_t absent_secrets = 0;
};

// The secret tests the teacher runs: those present and those left out of this copy.
std::size_t secret_count(const Exercise& exercise);
// The exercise as a pupil checks it: its public tests only, every secret one counted.
Exercise public_part(const Exercise& exercise);
// The pupil's copy of the exercise, as a .kex text: everything of `public_part` (the
// teacher's comment before the first section left out) and "=== secrets N". Read
// again, it gives the same public part, so distributing it again changes nothing.
std::string distributed_text(const Exercise& exercise);
// A short digest (16 hex digits) of the public part: the same for the teacher's file,
// the pupil's copy and the page, so a hand-in tells which exercise it was made for.
std::string public_digest(const Exercise& exercise);

struct KexError {
    int line = 0;
    std::string message;
};

// The name the learner's script is copied under in a test's folder: no `=== fichier`
// may take it.
inline constexpr const char* SCRIPT_COPY_NAME = "script.ki";

// A name a file may take beside the script in a test's folder (an exercise's
// `=== fichier NOM`, a module handed in with a script): no folder, nothing hidden, no
// space, 100 bytes at most, not SCRIPT_COPY_NAME.
bool plain_file_name(const std::string& name);

// True when `text` is well-formed UTF-8 without NUL bytes (what a .kex must be; a
// pupil's copy that is not is graded, and reported as saved in another encoding).
bool well_formed_utf8(const std::string& text);

// Reads the text of a .kex file. Section bodies lose a '\r' before each newline and
// their empty lines at the end (a blank line between two sections is layout), and
// every line ends in '\n'. False with `error` set for a file that cannot be used.
bool parse_exercise(const std::string& text, Exercise& exercise, KexError& error);

// The exercise as read, one JSON object (titre, consigne, depart, indices, fichiers,
// tests): what a page or a tool needs, so that none of them reads the format again.
std::string exercise_json(const Exercise& exercise);
// {"erreur":{"ligne":N,"message":"..."}} for a file that cannot be used.
std::string kex_error_json(const KexError& error);
