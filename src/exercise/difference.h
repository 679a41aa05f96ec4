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
};

// Compares line by line. Empty lines at the end of either text are not compared (the
// exercise file drops them from its sections too), and a last line without its
// newline counts as a line.
Difference first_difference(const std::string& expected, const std::string& obtained);
