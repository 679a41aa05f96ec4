#include "base/input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t KEPT_BYTES = KEPT_LINE_BYTES;
constexpr std::size_t CHUNK_SIZE = KEPT_BYTES + 2;

}  // namespace

// fgets stops after a newline and ends what it stored with a NUL, but the bytes it
// read may hold NULs of their own. So the chunk is kept full of newlines between
// reads: the first newline after a read is either the one read (then followed by
// fgets' NUL) or the first untouched byte (then preceded by it), which gives the count.
// On the stack, filled once a call: the keyboard and modules read too few lines for
// that to show, and no buffer outlives the call.
bool read_input_line(std::FILE* stream, std::string& line, void (*on_signal)()) {
    char bytes[CHUNK_SIZE];
    std::memset(bytes, '\n', sizeof bytes);
    line.clear();
    bool read_any = false;
    while (true) {
        if (std::fgets(bytes, static_cast<int>(CHUNK_SIZE), stream) == nullptr) {
            // A signal, not the end: Ctrl-C leaves here, anything else reads on.
            if (std::ferror(stream) && errno == EINTR) {
                std::clearerr(stream);
                if (on_signal != nullptr) on_signal();
                // After a read error the chunk's contents are unspecified.
                std::memset(bytes, '\n', sizeof bytes);
                continue;
            }
            return read_any;
        }
        read_any = true;
        const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', CHUNK_SIZE));
        std::size_t count;  // bytes read, newline excluded
        bool ended = false;
        if (newline == nullptr) {
            count = CHUNK_SIZE - 1;
        } else if (newline + 1 < bytes + CHUNK_SIZE && newline[1] == '\0') {
            count = static_cast<std::size_t>(newline - bytes);
            ended = true;
        } else {
            count = static_cast<std::size_t>(newline - bytes) - 1;
        }
        if (line.size() < KEPT_BYTES) line.append(bytes, std::min(count, KEPT_BYTES - line.size()));
        std::memset(bytes, '\n', count + (ended ? 2 : 1));
        if (ended) return true;
        // A line without end (/dev/zero) never waits, so no read is ever cut short:
        // the signal check also runs between its pieces.
        if (on_signal != nullptr) on_signal();
    }
}

// new[] rather than make_unique_for_overwrite, which the libc++ of Debian's Emscripten
// lacks: the block is filled by read() before any byte of it is looked at.
FileLineReader::FileLineReader(std::FILE* stream) : fd_(fileno(stream)), block_(new char[BLOCK_SIZE]) {}

bool FileLineReader::refill() {
    ssize_t got;
    do {
        got = ::read(fd_, block_.get(), BLOCK_SIZE);
    } while (got < 0 && errno == EINTR);
    begin_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got > 0;
}

char* FileLineReader::next() {
    if (begin_ == end_ && !refill()) return nullptr;
    char* start = block_.get() + begin_;
    std::size_t available = end_ - begin_;
    char* newline = static_cast<char*>(std::memchr(start, '\n', available));
    if (newline != nullptr) {
        // Most lines: cut in place, no copy.
        std::size_t count = static_cast<std::size_t>(newline - start);
        begin_ += count + 1;
        start[std::min(count, KEPT_BYTES)] = '\0';
        return start;
    }
    carried_.assign(start, std::min(available, KEPT_BYTES));
    begin_ = end_;
    while (refill()) {
        start = block_.get();
        newline = static_cast<char*>(std::memchr(start, '\n', end_));
        std::size_t count = newline != nullptr ? static_cast<std::size_t>(newline - start) : end_;
        if (carried_.size() < KEPT_BYTES) carried_.append(start, std::min(count, KEPT_BYTES - carried_.size()));
        begin_ = newline != nullptr ? count + 1 : end_;
        if (newline != nullptr) break;
    }
    return carried_.data();
}
