/*
 * Cuts one line of text into views and copies no characters, so a result is valid only while the
 * caller's text lives. Separators are found by plain search, with no regard to quotes. A cut that
 * can fail returns false and leaves its output views untouched.
 */
#include "check/text.h"

#include <algorithm>

#include "base/args.h"
#include "rules/names.h"

namespace check {

std::string_view name_at(std::string_view text) {
    // Dropping final dots stops at three characters, so "ki..." is cut to "ki." and keeps that
    // dot.
    std::size_t length = name_length(text, COMMAND_NAME);
    while (length > 3 && text[length - 1] == '.') --length;
    return text.substr(0, length);
}

std::string_view trim_view(std::string_view text) {
    return trimmed_view(text);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool argument_view(std::string_view line, std::string_view& arguments) {
    std::size_t open = line.find('(');
    std::size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    arguments = line.substr(open + 1, close - open - 1);
    return true;
}

bool quoted_raw(std::string_view piece) {
    return !piece.empty() && piece.front() == '\'' && piece.back() == '\'';
}

std::string_view strip_quotes_trimmed_view(std::string_view piece) {
    piece = trim_view(piece);
    if (!quoted_raw(piece)) return piece;
    // A lone quote is its own front and back; size - 2 would wrap around.
    return piece.size() == 1 ? piece.substr(1) : piece.substr(1, piece.size() - 2);
}

std::vector<std::string_view> split_all(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        // The last piece is already stored here, so an empty text gives one empty piece.
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

bool split_comma(std::string_view text, std::string_view& first, std::string_view& rest) {
    std::size_t at = text.find(',');
    if (at == std::string_view::npos) return false;
    first = text.substr(0, at);
    rest = text.substr(at + 1);
    return true;
}

}  // namespace check
