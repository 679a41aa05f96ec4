#pragma once
// The base protocol's framing: "Content-Length: N" and other header lines, each ended
// by CRLF, a blank line, then N bytes of JSON. No JSON is read here.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lsp {

// Limits on what a client may send; past them the message is refused, not stored.
inline constexpr std::size_t MAX_HEADER_LINE = 1024;
inline constexpr std::size_t MAX_HEADER_LINES = 32;
inline constexpr std::size_t MAX_CONTENT_LENGTH = 64u << 20;

enum class ReadStatus {
    message,    // `body` holds the content
    malformed,  // a header block that cannot be used: `problem` says why; reading goes on after it
    end,        // end of input (or a read error), possibly inside a message
};

class MessageReader {
public:
    // Fills the buffer with up to `size` bytes; returns how many, 0 at end of input.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    explicit MessageReader(Source source) : source_(std::move(source)) {}

    // The next message. A malformed header block is passed over up to its blank line
    // (with the body a too large Content-Length announces), so one bad message never
    // desynchronises the ones after it. Reading starts again at a "Content-Length:"
    // header that stands inside a line of garbage or inside a body (a body announced
    // shorter or longer than it is, a header with a typo): no valid JSON holds one,
    // since a raw CR or LF cannot stand in its strings.
    ReadStatus next(std::string& body, std::string& problem);

    // Bytes already read and not yet handed out: more input is waiting.
    bool buffered() const { return start_ < buffer_.size(); }

private:
    Source source_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool ended_ = false;
    // The body of a refused message, still to pass over.
    std::size_t skip_ = 0;
    // Where the last line read began in the buffer (valid until the next fill).
    std::size_t line_start_ = 0;

    bool fill();
    // One header line without its CRLF (a bare LF is taken too); false at end of input.
    // `too_long` is set, and the line dropped, past MAX_HEADER_LINE.
    bool read_line(std::string& line, bool& too_long);
    // Drops `count` bytes of input; false at end of input.
    bool skip(std::size_t count);
    bool take(std::size_t count, std::string& out);
};

// The header and the body, ready to write.
std::string frame(std::string_view body);

}  // namespace lsp
