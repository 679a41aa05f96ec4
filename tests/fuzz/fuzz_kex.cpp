// libFuzzer target of the .kex reader (make fuzz-kex), also replayed over its corpus by
// fuzz_kex_replay in the tests.
//
// One input is the text of an exercise. What the reader takes must be what the rest of
// kivo takes: every clock one --horloge accepts, every file name a plain one, the text
// valid UTF-8; the pupils' copy it writes reads again into the same public part, and
// writing it again changes nothing. What it refuses names a line of the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/args.h"
#include "exercise/kex.h"

namespace {

[[noreturn]] void broken(const char* why, const std::string& text) {
    std::fprintf(stderr, "fuzz_kex: %s\n%s\n", why, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Exercise exercise;
    KexError error;
    if (!parse_exercise(text, exercise, error)) {
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (error.line < 1 || static_cast<std::size_t>(error.line) > lines) broken("an error outside the file", text);
        if (error.message.empty() || kex_error_json(error).empty()) broken("an error without words", text);
        return 0;
    }
    if (!well_formed_utf8(text)) broken("an exercise that is not UTF-8 was read", text);
    // A pupils' copy may hold secret tests only, counted by "=== secrets N".
    if (exercise.title.empty() || (exercise.tests.empty() && exercise.absent_secrets == 0)) {
        broken("an exercise without a title or a test", text);
    }
    for (const ExerciseTest& test : exercise.tests) {
        long long clock = 0;
        if (test.clock_fixed && !read_clock_seconds(std::to_string(test.clock), clock)) {
            broken("a clock --horloge refuses", text);
        }
    }
    for (const ExerciseFile& file : exercise.files) {
        if (!plain_file_name(file.name)) broken("a file name that is not plain", text);
    }
    exercise_json(exercise);
    const std::string copy = distributed_text(exercise);
    Exercise again;
    if (!parse_exercise(copy, again, error)) broken("the pupils' copy does not read", copy);
    if (public_digest(again) != public_digest(exercise)) broken("the pupils' copy has another public part", copy);
    if (distributed_text(again) != copy) broken("distributing the pupils' copy changes it", copy);
    return 0;
}
