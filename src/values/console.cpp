#include "values/console.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "base/escapes.h"
#include "base/platform.h"
#include "rules/line.h"
#include "values/expression.h"
#include "values/variables.h"

void apply_color(const char* color) {
    const char* sequence = color_sequence(color);
    if (sequence != nullptr) std::fputs(escape(sequence), stdout);
}

void reset_color() {
    std::fputs(escape("\033[0m"), stdout);
}

const char* process_string_with_variables(State& state, const char* input) {
    char* join_result = state.join_result;
    join_result[0] = '\0';
    std::size_t used = 0;
    bool overflow = false;
    bool first = true;
    // The pieces are read where they lie, bounds only: no copy of the input, and
    // a copy of a piece only to look a variable up.
    for_each_console_piece(input, [&](const ConsolePiece& piece) {
        const char* contribution;
        std::size_t contribution_length;
        if (piece.quoted) {
            contribution = piece.text.data();
            contribution_length = piece.text.size();
        } else {
            char name[JOIN_INPUT_SIZE];
            std::memcpy(name, piece.text.data(), piece.text.size());
            name[piece.text.size()] = '\0';
            contribution = get_variable_value(state, name);
            contribution_length = contribution != nullptr ? std::strlen(contribution) : 0;
        }
        if (contribution != nullptr) {
            std::size_t space = first ? 0 : 1;
            if (used + space + contribution_length >= JOIN_RESULT_SIZE) {
                overflow = true;
            } else {
                if (space != 0) join_result[used++] = ' ';
                std::memcpy(join_result + used, contribution, contribution_length);
                used += contribution_length;
                join_result[used] = '\0';
            }
        }
        first = false;
        return true;
    });
    if (overflow) {
        kivo_errorf("Texte joint trop long (%zu caractères au maximum)", JOIN_RESULT_SIZE - 1);
        return nullptr;
    }
    return join_result;
}

void handle_console(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    const char* text;
    if (std::strchr(args, '+') != nullptr) {
        if (!statement.fits(0, args)) return;
        text = process_string_with_variables(statement.state, args);
    } else if (strip_quotes_raw(args)) {
        text = args;
    } else {
        text = get_variable_value(statement.state, args);
    }
    if (text == nullptr) return;
    // One write to the stream rather than four: each stdio call costs more set-up
    // than copying the line.
    const char* sequence = statement.state.color_sequence != nullptr ? escape(statement.state.color_sequence) : "";
    const char* reset = escape("\033[0m");
    std::size_t sequence_length = std::strlen(sequence);
    std::size_t text_length = std::strlen(text);
    std::size_t reset_length = std::strlen(reset);
    char out[2048];
    if (sequence_length + text_length + 1 + reset_length > sizeof out) {
        std::fputs(sequence, stdout);
        std::fputs(text, stdout);
        std::fputc('\n', stdout);
        std::fputs(reset, stdout);
        return;
    }
    std::memcpy(out, sequence, sequence_length);
    std::memcpy(out + sequence_length, text, text_length);
    out[sequence_length + text_length] = '\n';
    std::memcpy(out + sequence_length + text_length + 1, reset, reset_length);
    std::fwrite(out, 1, sequence_length + text_length + 1 + reset_length, stdout);
}

void handle_color_console(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    strip_quotes_raw(args);
    if (!statement.fits(0, args)) return;
    copy_field(statement.state.color, COLOR_NAME_SIZE, args);
    statement.state.color_sequence = color_sequence(args);
}

void handle_delai(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int milliseconds = numeric_argument(statement.state, args);
    if (milliseconds > 0) pause_microseconds(static_cast<std::uint64_t>(milliseconds) * 1000u);
}
