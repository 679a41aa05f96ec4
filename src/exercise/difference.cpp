/*
 * Finds the first line where two texts part and lays that line out for a reader. first_difference
 * fills a Difference with the line number, both lines and the length of their shared start.
 * shown_lines turns both lines into pieces, one per character, and cuts the same window out of
 * each; describe_difference puts French wording and a caret around the result. The shared length
 * always falls at the start of a character, and the window and the caret both depend on that.
 */
#include "exercise/difference.h"

#include <locale.h>
#include <wchar.h>

#include <cstdio>
#include <vector>

namespace {

// Trailing empty lines go, inner ones stay: "a\n\nb\n\n" gives "a", "", "b", and a text of
// newlines alone gives no line at all.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each sequence counts once,
// at its lead byte.
std::size_t code_points(const std::string& text, std::size_t bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// False at the end of the text, which lets callers scan forward without a bound of their own.
bool continues(const std::string& text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

}  // namespace

Difference first_difference(const std::string& expected, const std::string& obtained) {
    std::vector<std::string> want = lines_of(expected);
    std::vector<std::string> got = lines_of(obtained);
    Difference difference;
    for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
        // Both sizes are tested before the lines are read, since the loop runs to the end of the
        // longer text.
        if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
        difference.same = false;
        difference.line = i + 1;
        // At most one of the two flags can be set, because the loop condition needs a line on at
        // least one side. The ended side keeps its empty string, so byte and column stay 0.
        difference.expected_ended = i >= want.size();
        difference.obtained_ended = i >= got.size();
        if (!difference.expected_ended) difference.expected = want[i];
        if (!difference.obtained_ended) difference.obtained = got[i];
        std::size_t byte = 0;
        const std::string& a = difference.expected;
        const std::string& b = difference.obtained;
        while (byte < a.size() && byte < b.size() && a[byte] == b[byte]) ++byte;
        // Back to the start of the character that differs (the bytes before are common).
        while (byte > 0 && (continues(a, byte) || continues(b, byte))) --byte;
        // For "é" (C3 A9) against "è" (C3 A8), the scan stops at byte 1, inside the character, and
        // steps back to 0: column 0, byte 0.
        difference.column = code_points(a, byte);
        difference.byte = byte;
        return difference;
    }
    return difference;
}

namespace {

// One piece per character: a UTF-8 sequence as it is, a control byte spelled out.
std::vector<std::string> visible_characters(const std::string& text) {
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            // Only these three have a short name; another control byte, such as 0x07, is spelled
            // "\x07".
            const char* named = byte == '\t' ? "\\t" : byte == '\r' ? "\\r" : byte == 0x1B ? "\\e" : nullptr;
            char spelled[8];
            std::snprintf(spelled, sizeof spelled, "\\x%02X", byte);
            pieces.emplace_back(named != nullptr ? named : spelled);
            ++i;
            continue;
        }
        // 0 stands for "no next byte" and lies outside the range tested below, so a final 0xC2 is
        // not taken for a control.
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // A C1 control (U+0080 to U+009F): U+009B alone starts an escape sequence.
            char spelled[16];
            std::snprintf(spelled, sizeof spelled, "\\xC2\\x%02X", next);
            pieces.emplace_back(spelled);
            i += 2;
            continue;
        }
        // A sequence is its first byte and the continuation bytes after it; its lead byte is not
        // checked against that length, so malformed text still advances by at least one byte.
        std::size_t length = 1;
        while (continues(text, i + length)) ++length;
        pieces.push_back(text.substr(i, length));
        i += length;
    }
    return pieces;
}

// The terminal columns of one piece: a spelled-out byte is as wide as its spelling, an
// emoji two columns, a combining mark none (the C.UTF-8 widths of the C library).
std::size_t piece_columns(const std::string& piece, locale_t utf8) {
    // A backslash from the text itself is a piece of one byte, so a longer piece starting with one
    // is a spelling: "\x07" takes 4 columns.
    if (piece[0] == '\\' && piece.size() > 1) return piece.size();
    if (utf8 == static_cast<locale_t>(0) || piece.size() == 1) return 1;
    wchar_t character = 0;
    mbstate_t state{};
    // mbrtowc and wcwidth read the calling thread's locale, so it is switched just for them and
    // put back before returning.
    locale_t previous = uselocale(utf8);
    // An invalid or incomplete sequence makes mbrtowc return a value other than the piece's size,
    // and the piece then counts as one column.
    int columns = mbrtowc(&character, piece.data(), piece.size(), &state) == piece.size() ? wcwidth(character) : 1;
    uselocale(previous);
    // wcwidth gives -1 for a character it cannot print; cast as it is, that would become a huge
    // width.
    return columns < 0 ? 1 : static_cast<std::size_t>(columns);
}

// The pieces from `first` on, as printed, with "…" for a cut; `width` gets their columns.
std::string window(const std::vector<std::string>& pieces, std::size_t first, locale_t utf8, std::size_t& width) {
    std::string shown = first > 0 ? "…" : "";
    width = first > 0 ? 1 : 0;
    for (std::size_t i = first; i < pieces.size(); ++i) {
        // The limit counts pieces, not columns, and the closing "…" is not added to the width.
        if (i - first == SHOWN_WIDTH) {
            shown += "…";
            break;
        }
        width += piece_columns(pieces[i], utf8);
        shown += pieces[i];
    }
    return shown;
}

}  // namespace

ShownLines shown_lines(const Difference& difference) {
    ShownLines shown;
    std::vector<std::string> expected = visible_characters(difference.expected);
    std::vector<std::string> obtained = visible_characters(difference.obtained);
    // The cut falls between characters, so these pieces are also the first pieces of both lines,
    // and an index into them holds for all three lists.
    std::vector<std::string> shared = visible_characters(difference.expected.substr(0, difference.byte));
    // With 75 shared characters, first is 15: "…" and 60 characters come before the difference, so
    // the caret is 61 when each is one column wide.
    std::size_t first = shared.size() > SHOWN_BEFORE ? shared.size() - SHOWN_BEFORE : 0;
    // Widths from the UTF-8 locale of the C library, whatever the process's own locale.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::size_t unused = 0;
    shown.expected = window(expected, first, utf8, unused);
    shown.obtained = window(obtained, first, utf8, unused);
    // Only the width matters here. At most SHOWN_BEFORE pieces remain from first on, fewer than
    // SHOWN_WIDTH, so the cut at the end never shortens the caret.
    window(shared, first, utf8, shown.caret);
    // newlocale returns a null locale when C.UTF-8 is not available; piece_columns then counts one
    // column per character, and there is nothing to free.
    if (utf8 != static_cast<locale_t>(0)) freelocale(utf8);
    return shown;
}

// Expects a difference that was found: `same` is not looked at here.
std::string describe_difference(const Difference& difference) {
    const std::string nothing = "(rien)";
    const std::string line = std::to_string(difference.line);
    std::string text;
    if (difference.obtained_ended) {
        text = "    la sortie s'arrête avant la ligne " + line + "\n";
    } else if (difference.expected_ended) {
        text = "    ligne " + line + " en trop : la sortie attendue s'arrête avant\n";
    } else {
        text = "    la ligne " + line + " diffère\n";
    }
    ShownLines shown = shown_lines(difference);
    text += "    attendu : " + (difference.expected_ended ? nothing : shown.expected) + "\n";
    text += "    obtenu  : " + (difference.obtained_ended ? nothing : shown.obtained) + "\n";
    // The 14 spaces match the width of "    attendu : " and "    obtenu  : ", so the caret counts
    // from the first shown character. With one side ended there is no pair of characters to point
    // at.
    if (!difference.expected_ended && !difference.obtained_ended) text += "              " + std::string(shown.caret, ' ') + "^\n";
    return text;
}
