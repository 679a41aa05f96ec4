/*
 * Prints the text lines of a script, in the current colour if one is set, and handles the colour
 * and pause statements. handle_color_console leaves a colour sequence in the state; handle_console
 * later wraps each line it prints between that sequence and a reset. A text holding '+' first goes
 * through join_pieces, which builds it in the state's one join buffer, so a joined text must be
 * used before the next join.
 */
#include "values/console.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/escapes.h"
#include "base/platform.h"
#include "rules/line.h"
#include "values/expression.h"
#include "values/output.h"
#include "values/variables.h"

namespace {

constexpr char RESET[] = "\033[0m";

}  // namespace

void apply_color(const char* color) {
    const char* sequence = color_sequence(color);
    if (sequence != nullptr) std::fputs(escape(sequence), stdout);
}

void reset_color() {
    std::fputs(escape(RESET), stdout);
}

namespace {

// The joined text in the state's buffer, or nullptr after a message.
const char* join_pieces(State& state, std::string_view input, std::size_t& length) {
    // Variable values are copied in straight from the table; a name not found has its message
    // printed by get_variable_value.
    char* join_result = state.join_result;
    join_result[0] = '\0';
    std::size_t used = 0;
    bool overflow = false;
    bool first = true;
    // The pieces are read where they lie, bounds only: no copy of the input.
    for_each_console_piece(input, [&](const ConsolePiece& piece) {
        std::string_view contribution = piece.text;
        if (!piece.quoted) {
            const char* value = get_variable_value(state, piece.text);
            contribution = value != nullptr ? std::string_view(value) : std::string_view();
            if (value == nullptr) {
                // A missing variable adds no text but still counts as a piece: with x unknown,
                // x+'b' gives " b".
                first = false;
                return true;
            }
        }
        std::size_t space = first ? 0 : 1;
        // The >= keeps one byte for the NUL. A piece that does not fit is left out whole, and the
        // overflow flag then discards the entire result.
        if (used + space + contribution.size() >= JOIN_RESULT_SIZE) {
            overflow = true;
        } else {
            if (space != 0) join_result[used++] = ' ';
            std::memcpy(join_result + used, contribution.data(), contribution.size());
            used += contribution.size();
            join_result[used] = '\0';
        }
        first = false;
        return true;
    });
    if (overflow) {
        kivo_error(JOINED_TEXT_FIELD.too_long);
        return nullptr;
    }
    length = used;
    return join_result;
}

}  // namespace

const char* process_string_with_variables(State& state, const char* input) {
    std::size_t length = 0;
    return join_pieces(state, input, length);
}

void handle_console(Statement& statement) {
    std::size_t size = 0;
    char* args = statement.arguments(size);
    if (args == nullptr) return;
    std::string_view text;
    // Must come before the quote test: 'a'+'b' also begins and ends with a quote, and would print
    // as a'+'b.
    if (std::memchr(args, '+', size) != nullptr) {
        if (!statement.fits_length(0, size)) return;
        std::size_t length = 0;
        const char* joined = join_pieces(statement.state, std::string_view(args, size), length);
        if (joined == nullptr) return;
        text = std::string_view(joined, length);
    } else if (size > 0 && args[0] == '\'' && args[size - 1] == '\'') {
        // Its enclosing quotes dropped; a lone quote is an empty text.
        text = std::string_view(args + 1, size < 2 ? 0 : size - 2);
    } else {
        const char* value = get_variable_value(statement.state, std::string_view(args, size));
        // The lookup has already printed its message, so not even an empty line follows.
        if (value == nullptr) return;
        text = value;
    }
    // One write to the stream rather than four: each stdio call costs more set-up
    // than copying the line.
    const char* sequence = statement.state.color_sequence != nullptr ? escape(statement.state.color_sequence) : "";
    const char* reset = escape(RESET);
    std::size_t sequence_length = std::strlen(sequence);
    // RESET is 4 bytes without its NUL; an empty text from escape counts 0, and the copy below is
    // then skipped.
    std::size_t reset_length = reset[0] == '\0' ? 0 : sizeof RESET - 1;
    char out[2048];
    // The 1 is the newline. With a 5-byte sequence and the reset, a text of 2038 bytes just fills
    // the buffer; a longer one is written in parts, in the same order.
    if (sequence_length + text.size() + 1 + reset_length > sizeof out) {
        std::fputs(sequence, stdout);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fputs(reset, stdout);
        return;
    }
    // Most lines have no colour: no call for nothing.
    if (sequence_length != 0) std::memcpy(out, sequence, sequence_length);
    std::memcpy(out + sequence_length, text.data(), text.size());
    out[sequence_length + text.size()] = '\n';
    if (reset_length != 0) std::memcpy(out + sequence_length + text.size() + 1, RESET, sizeof RESET - 1);
    write_output(out, sequence_length + text.size() + 1 + reset_length);
}

void handle_color_console(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    strip_quotes_raw(args);
    if (!statement.fits(0, args)) return;
    copy_field(statement.state.color, COLOR_NAME_SIZE, args);
    // Looked up once here, so printing needs no search; nullptr means no colour.
    statement.state.color_sequence = color_sequence(args);
}

void handle_delai(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int milliseconds = numeric_argument(statement.state, args);
    // Zero or a negative number makes no pause. Widened before multiplying: 3000000 ms is
    // 3000000000 µs, too large for a 32-bit int.
    if (milliseconds > 0) pause_microseconds(static_cast<std::uint64_t>(milliseconds) * 1000u);
}
