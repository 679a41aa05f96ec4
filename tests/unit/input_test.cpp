#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/input.h"

namespace {

// The rule, one byte at a time: lines end at '\n', only their first 8192 bytes are
// kept, NULs are ordinary bytes, and a last line without a newline still counts.
std::vector<std::string> reference_lines(const std::string& input) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (char c : input) {
        pending = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
        } else if (line.size() < 8192) {
            line.push_back(c);
        }
    }
    if (pending) lines.push_back(line);
    return lines;
}

std::vector<std::string> read_lines(const std::string& input) {
    std::vector<std::string> lines;
    std::FILE* stream = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    if (stream == nullptr) return lines;
    std::string line;
    while (read_input_line(stream, line)) lines.push_back(line);
    std::fclose(stream);
    return lines;
}

std::vector<std::string> read_file_lines(const std::string& input) {
    std::vector<std::string> lines;
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return lines;
    std::fwrite(input.data(), 1, input.size(), file);
    std::fflush(file);
    std::rewind(file);
    FileLineReader reader(file);
    while (const char* line = reader.next()) lines.push_back(line);
    std::fclose(file);
    return lines;
}

// What a reader handing out C strings shows of the lines: each up to its first NUL.
std::vector<std::string> as_c_strings(std::vector<std::string> lines) {
    for (std::string& line : lines) line = line.c_str();
    return lines;
}

TEST(ReadInputLine, Cases) {
    const std::string cases[] = {
        "",
        "\n",
        "a",
        "a\nb",
        "a\r\nb\r\n",
        std::string("x\0y\n\0\n\0", 7),
        std::string("\0\n", 2),
        std::string(8192, 'a') + "\nb\n",
        std::string(8193, 'a') + "\nb\n",
        std::string(8194, 'a') + "\nb",
        std::string(8193, 'a') + std::string("\0", 1) + "\nb\n",
        std::string(30000, 'a') + "\n\n",
    };
    for (const std::string& input : cases) {
        EXPECT_EQ(read_lines(input), reference_lines(input)) << input.size();
        EXPECT_EQ(read_file_lines(input), as_c_strings(reference_lines(input))) << input.size();
    }
}

// Lines around the chunk's and the block's edges, with NULs and newlines in every position.
TEST(ReadInputLine, SameLinesAsTheByteRule) {
    std::mt19937 random(9);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int lengths[] = {0, 1, 2, 8190, 8191, 8192, 8193, 8194, 8195, 16386, 40000};
    for (int trial = 0; trial < 300; ++trial) {
        std::string input;
        int lines = pick(1, 4);
        for (int i = 0; i < lines; ++i) {
            int length = lengths[pick(0, 10)] + pick(-1, 1);
            for (int j = 0; j < length; ++j) input += "ab\0\r"[pick(0, 3)];
            if (i + 1 < lines || pick(0, 1) == 0) input += '\n';
        }
        std::vector<std::string> expected = reference_lines(input);
        ASSERT_EQ(read_lines(input), expected) << "trial " << trial;
        ASSERT_EQ(read_file_lines(input), as_c_strings(expected)) << "trial " << trial;
    }
}

}  // namespace
