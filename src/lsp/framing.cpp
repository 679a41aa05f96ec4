#include "lsp/framing.h"

#include <cctype>

namespace lsp {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A header's name is a token (letters, digits and a few signs); anything else before
// the colon is garbage, not an unknown header.
bool is_token(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) == 0 && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// Where "Content-Length:" (any case, spaces before the colon and digits after it, then
// CR or LF, or the end of `text` when `line_end`) begins in `text` from `from`; npos if nowhere.
std::size_t embedded_length_header(std::string_view text, std::size_t from, bool line_end) {
    static constexpr std::string_view name = "content-length";
    for (std::size_t at = from; at + name.size() < text.size(); ++at) {
        if (std::tolower(static_cast<unsigned char>(text[at])) != 'c') continue;
        std::size_t i = 0;
        while (i < name.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == name[i]) ++i;
        if (i < name.size()) continue;
        std::size_t p = at + i;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        std::size_t digits = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
        if (p == digits) continue;
        if (p == text.size() ? line_end : (text[p] == '\r' || text[p] == '\n')) return at;
    }
    return std::string_view::npos;
}

// Digits only, no sign, no overflow: anything else is no length.
bool parse_length(std::string_view text, std::size_t& length) {
    if (text.empty() || text.size() > 18) return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

}  // namespace

bool MessageReader::fill() {
    if (ended_) return false;
    // What was handed out is dropped before the buffer grows.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[65536];
    std::size_t got = source_(chunk, sizeof chunk);
    if (got == 0) {
        ended_ = true;
        return false;
    }
    buffer_.append(chunk, got);
    return true;
}

bool MessageReader::read_line(std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    std::size_t scanned = start_;
    while (true) {
        std::size_t newline = buffer_.find('\n', scanned);
        if (newline != std::string::npos) {
            std::size_t end = newline;
            if (end > start_ && buffer_[end - 1] == '\r') --end;
            if (!too_long) line.assign(buffer_, start_, end - start_);
            line_start_ = start_;
            if (end - start_ > MAX_HEADER_LINE) {
                too_long = true;
                line.clear();
            }
            start_ = newline + 1;
            return true;
        }
        // A line that never ends is not kept whole: past the limit it is only skipped.
        if (buffer_.size() - start_ > MAX_HEADER_LINE) {
            too_long = true;
            start_ = buffer_.size();
        }
        scanned = buffer_.size();
        std::size_t offset = scanned - start_;
        if (!fill()) return false;
        scanned = start_ + offset;
    }
}

bool MessageReader::skip(std::size_t count) {
    while (count > 0) {
        if (!buffered() && !fill()) return false;
        std::size_t here = buffer_.size() - start_;
        std::size_t step = here < count ? here : count;
        start_ += step;
        count -= step;
    }
    return true;
}

bool MessageReader::take(std::size_t count, std::string& out) {
    while (buffer_.size() - start_ < count) {
        if (!fill()) return false;
    }
    out.assign(buffer_, start_, count);
    start_ += count;
    return true;
}

ReadStatus MessageReader::next(std::string& body, std::string& problem) {
    body.clear();
    problem.clear();
    if (skip_ > 0) {
        std::size_t count = skip_;
        skip_ = 0;
        if (!skip(count)) return ReadStatus::end;
    }
    std::string line;
    bool too_long = false;
    // Blank lines between messages are passed over.
    do {
        if (!read_line(line, too_long)) return ReadStatus::end;
    } while (line.empty() && !too_long);

    bool have_length = false;
    std::size_t length = 0;
    std::size_t lines = 0;
    while (true) {
        ++lines;
        if (too_long) {
            if (problem.empty()) problem = "ligne d'en-tête de plus de " + std::to_string(MAX_HEADER_LINE) + " octets";
        } else if (lines > MAX_HEADER_LINES) {
            if (problem.empty()) problem = "plus de " + std::to_string(MAX_HEADER_LINES) + " lignes d'en-tête";
        } else if (std::size_t header = embedded_length_header(line, 1, true);
                   header != std::string::npos && !is_token(trimmed(std::string_view(line).substr(0, line.find(':'))))) {
            // Garbage before a header (the end of a body longer than announced, a line
            // without its CRLF): said once, then read again from the header.
            start_ = line_start_ + header;
            skip_ = 0;
            if (problem.empty()) problem = "octets illisibles avant Content-Length";
            return ReadStatus::malformed;
        } else {
            std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                if (problem.empty()) problem = "ligne d'en-tête sans ':'";
            } else if (same_name(trimmed(std::string_view(line).substr(0, colon)), "Content-Length")) {
                std::size_t value = 0;
                if (!parse_length(trimmed(std::string_view(line).substr(colon + 1)), value)) {
                    if (problem.empty()) problem = "Content-Length n'est pas un nombre";
                } else if (have_length && value != length) {
                    if (problem.empty()) problem = "deux Content-Length différents";
                } else {
                    have_length = true;
                    length = value;
                }
            }
            // Content-Type and any other header are accepted and unused: UTF-8 is the only encoding.
        }
        if (!read_line(line, too_long)) return ReadStatus::end;
        if (line.empty() && !too_long) break;
    }
    if (!have_length && problem.empty()) problem = "aucun en-tête Content-Length";
    if (have_length && length > MAX_CONTENT_LENGTH) {
        if (problem.empty()) problem = "Content-Length au-delà de " + std::to_string(MAX_CONTENT_LENGTH) + " octets";
        // Said at once; the body is passed over on the next read, however long it takes to come.
        skip_ = length;
        return ReadStatus::malformed;
    }
    // A header that could not be read whole still says how much body follows it.
    if (!problem.empty()) {
        if (have_length && !skip(length)) return ReadStatus::end;
        return ReadStatus::malformed;
    }
    if (!take(length, body)) return ReadStatus::end;
    // A body that holds the next message's header was announced too long: it is refused
    // and the next message read from its header.
    std::size_t header = embedded_length_header(body, 0, false);
    if (header != std::string::npos) {
        start_ -= body.size() - header;
        body.clear();
        problem = "Content-Length plus long que le message";
        return ReadStatus::malformed;
    }
    return ReadStatus::message;
}

std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace lsp
