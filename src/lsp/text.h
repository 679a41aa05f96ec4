#pragma once
// Places in a document as the protocol counts them (0-based lines, UTF-16 code units)
// and as the checker counts them (1-based lines, characters), over UTF-8 text.
// Lines end at LF; a CR before it belongs to the line end. A byte that starts no valid
// UTF-8 sequence counts as one character of one unit, as the checker counts it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct Position {
    std::size_t line = 0;
    std::size_t character = 0;  // UTF-16 code units
};

// The start of every line of a text, which must outlive the index.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);

    std::size_t count() const { return starts_.size(); }
    // Without its line end; empty past the last line.
    std::string_view line(std::size_t number) const;
    // The byte offset of a position. A line past the end gives the end of the text,
    // a character past the line's end gives that end (as the protocol asks), and one
    // inside a character (half a surrogate pair) gives the end of that character.
    std::size_t offset(Position position) const;
    Position position(std::size_t offset) const;

private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

// UTF-16 units in the bytes of `line` before `bytes`.
std::size_t utf16_units(std::string_view line, std::size_t bytes);
// The bytes of `line` before its first `units` UTF-16 units (clamped to the line).
std::size_t bytes_for_units(std::string_view line, std::size_t units);
// The bytes of `line` before its first `characters` characters (clamped to the line).
std::size_t bytes_for_characters(std::string_view line, std::size_t characters);

// Replaces text[from, to) by `with`, the offsets clamped and ordered.
void replace_range(std::string& text, std::size_t from, std::size_t to, std::string_view with);

}  // namespace lsp
