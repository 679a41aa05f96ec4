#include "base/input.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t KEPT_BYTES = 8192;
constexpr std::size_t CHUNK_SIZE = KEPT_BYTES + 2;

// fgets stops after a newline and ends what it stored with a NUL, but the bytes it
// read may hold NULs of their own. So the chunk is kept full of newlines between
// reads: the first newline after a read is either the one read (then followed by
// fgets' NUL) or the first untouched byte (then preceded by it), which gives the count.
struct Chunk {
    char bytes[CHUNK_SIZE];
    Chunk() { std::memset(bytes, '\n', sizeof bytes); }
};

}  // namespace

bool read_input_line(std::FILE* stream, std::string& line) {
    static Chunk chunk;
    char* bytes = chunk.bytes;
    line.clear();
    bool read_any = false;
    while (true) {
        if (std::fgets(bytes, static_cast<int>(CHUNK_SIZE), stream) == nullptr) {
            // After a read error the chunk's contents are unspecified.
            if (std::ferror(stream)) std::memset(bytes, '\n', CHUNK_SIZE);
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
    }
}
