#pragma once
// The first line where a run's output leaves the expected one.
#include <cstddef>
#include <string>

struct Difference {
    bool same = true;
    std::size_t line = 0;        // 1-based
    std::string expected;        // the lines at `line`, without their newline
    std::string obtained;
    bool expected_ended = false;  // the expected output has no line there
    bool obtained_ended = false;  // nor the output obtained
    std::size_t column = 0;      // characters (UTF-8 code points) before the first that differs
    std::size_t byte = 0;        // the same, in bytes: the part both lines share
};

// Compares line by line. Empty lines at the end of either text are not compared (the
// exercise file drops them from its sections too), and a last line without its
// newline counts as a line.
Difference first_difference(const std::string& expected, const std::string& obtained);

// The two lines of a difference as printed one above the other for a reader: control
// bytes spelled out (\t \r \e, else \xNN) so that none moves the cursor; when the shared
// part is long, only its last SHOWN_BEFORE characters after "…"; and each line cut after
// SHOWN_WIDTH characters, with "…". `caret` is where the first difference stands in them.
inline constexpr std::size_t SHOWN_BEFORE = 60;
inline constexpr std::size_t SHOWN_WIDTH = 100;
struct ShownLines {
    std::string expected;
    std::string obtained;
    std::size_t caret = 0;
};
ShownLines shown_lines(const Difference& difference);

// The difference as the learner reads it (at a terminal and in the page): what differs
// at which line, then `attendu :` and `obtenu  :` one above the other ("(rien)" for a
// side that ended) and a `^` under the first differing character; each line indented.
std::string describe_difference(const Difference& difference);
