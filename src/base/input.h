#pragma once
// Reading whole lines from the keyboard or a file.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// Longest part of a line that is kept; the rest of the line is read and dropped.
constexpr std::size_t KEPT_LINE_BYTES = 8192;

// Reads one line without its newline. Returns false at end of input when nothing was read.
// A line of any length is consumed whole, so its tail never becomes the next line;
// only its first few kilobytes are kept, which is more than any field can hold.
// A read cut short by a signal goes on, after `on_signal` (when given) has had its say:
// the keyboard passes the seam's interrupt check, which may end the read. It is also
// called between the pieces of a long line, which may never end.
bool read_input_line(std::FILE* stream, std::string& line, void (*on_signal)() = nullptr);

// The same lines from a file that nothing else reads meanwhile, a block at a time
// straight from its descriptor: the reader runs ahead of the stream's position.
class FileLineReader {
public:
    explicit FileLineReader(std::FILE* stream);

    // The next line, NUL-terminated in place in the reader's buffer (so a NUL in the
    // line ends it early, as for any C string), writable until the next call; nullptr
    // at the end of the file.
    char* next();

private:
    static constexpr std::size_t BLOCK_SIZE = 64 * 1024;
    bool refill();

    int fd_;
    std::unique_ptr<char[]> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // A line that runs past the end of the block is gathered here.
    std::string carried_;
};
