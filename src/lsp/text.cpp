/*
 * Converts between byte offsets in UTF-8 text and positions made of a line and a UTF-16 column.
 * LineIndex records where each line starts, then offset() and position() look the line up there
 * and pass its text to the walking functions. Those all advance by sequence_length, so both
 * directions agree on what one character is. The index holds only a view, so it has to be rebuilt
 * once replace_range has changed the string under it.
 */
#include "lsp/text.h"

#include <algorithm>
#include <cstdint>

namespace lsp {

namespace {

// The length of the UTF-8 sequence that starts at `at`, 1 for a byte that starts none.
std::size_t sequence_length(std::string_view text, std::size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short by the end of the text counts as a single byte, which also keeps the
    // loop below inside the text.
    if (length == 1 || at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb" gives starts 0 and 2; a text ending in LF gets a last, empty line.
        if (text[i] == '\n') starts_.push_back(i + 1);
    }
}

std::string_view LineIndex::line(std::size_t number) const {
    if (number >= starts_.size()) return {};
    std::size_t start = starts_[number];
    std::size_t end = number + 1 < starts_.size() ? starts_[number + 1] - 1 : text_.size();
    // The test against `start` keeps an empty line from looking at the byte before it.
    if (end > start && text_[end - 1] == '\r') --end;
    return text_.substr(start, end - start);
}

std::size_t LineIndex::offset(Position position) const {
    if (position.line >= starts_.size()) return text_.size();
    return starts_[position.line] + bytes_for_units(line(position.line), position.character);
}

Position LineIndex::position(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    std::size_t number = static_cast<std::size_t>(after - starts_.begin()) - 1;
    std::string_view text = line(number);
    // An offset on the CR or LF falls back to the end of the line's visible text.
    std::size_t bytes = std::min(offset - starts_[number], text.size());
    return {number, utf16_units(text, bytes)};
}

namespace {

struct Walked {
    std::size_t bytes = 0;
    std::size_t units = 0;
};

// Walks a line character by character up to `bytes` bytes or `units` UTF-16 units,
// whichever comes first (a character is never cut).
Walked walk(std::string_view line, std::size_t bytes, std::size_t units) {
    Walked walked;
    bytes = std::min(bytes, line.size());
    while (walked.bytes < bytes && walked.units < units) {
        std::size_t length = sequence_length(line, walked.bytes);
        // Four-byte characters take a surrogate pair. Asked for 1 unit at such a character, the
        // walk stops after it, with 4 bytes and 2 units.
        walked.units += length == 4 ? 2 : 1;
        walked.bytes += length;
    }
    return walked;
}

}  // namespace

std::size_t utf16_units(std::string_view line, std::size_t bytes) { return walk(line, bytes, SIZE_MAX).units; }

std::size_t bytes_for_units(std::string_view line, std::size_t units) { return walk(line, SIZE_MAX, units).bytes; }

std::size_t bytes_for_characters(std::string_view line, std::size_t characters) {
    std::size_t at = 0;
    for (std::size_t counted = 0; at < line.size() && counted < characters; ++counted) at += sequence_length(line, at);
    return at;
}

void replace_range(std::string& text, std::size_t from, std::size_t to, std::string_view with) {
    // `to` is clamped first, so `from` ends up no greater than it; a reversed range becomes an
    // insertion at `to`.
    to = std::min(to, text.size());
    from = std::min(from, to);
    text.replace(from, to - from, with);
}

}  // namespace lsp
