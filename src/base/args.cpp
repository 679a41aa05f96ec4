/*
 * Cuts up statement text in place and reports errors. The parsing helpers write terminators into
 * the caller's buffer and return pointers inside it, so the buffer must be writable and outlive
 * the pieces. They can be chained: take what lies between the parentheses, split it at commas,
 * then strip each piece. Errors go to standard output and are counted in the platform state, while
 * notices go to standard error uncounted.
 */
#include "base/args.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/error_text.h"
#include "base/escapes.h"
#include "base/platform_state.h"

unsigned long long errors_reported() {
    return platform().errors_reported;
}

void kivo_error(const char* message) {
    ++platform().errors_reported;
    std::printf("%sERREUR KIVO: %s%s\n", escape("\033[31m"), message, escape("\033[0m"));
}

// The format is interpreted, so text from a script belongs in the arguments; kivo_error prints its
// message as it stands.
void kivo_errorf(const char* format, ...) {
    ++platform().errors_reported;
    std::fputs(escape("\033[31m"), stdout);
    std::fputs("ERREUR KIVO: ", stdout);
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fputs(escape("\033[0m"), stdout);
    std::fputc('\n', stdout);
}

void kivo_notice(const char* format, ...) {
    std::fputs("kivo : ", stderr);
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

void trim(char* text) {
    char* start = text;
    while (*start != '\0' && is_blank(*start)) ++start;
    std::size_t length = std::strlen(start);
    while (length > 0 && is_blank(start[length - 1])) --length;
    // The two ranges may overlap, hence memmove. A text of blanks alone has length 0 here and
    // becomes empty.
    if (start != text) std::memmove(text, start, length);
    text[length] = '\0';
}

char* argument_text(char* line, const char* what) {
    std::size_t size = 0;
    return argument_text(line, std::strlen(line), what, size);
}

// Takes from the first '(' to the last ')', so inner pairs survive: "f(g(a), b)" gives "g(a), b".
// "f()" gives an empty text, not null. On failure the line and `size` are left alone.
char* argument_text(char* line, std::size_t length, const char* what, std::size_t& size) {
    char* open = static_cast<char*>(std::memchr(line, '(', length));
    // Searched from the end, where a statement's ')' most often is.
    char* close = line + length;
    while (close != line && *(close - 1) != ')') --close;
    // The scan stops one past the ')', or at the start of the line when there is none.
    close = close == line ? nullptr : close - 1;
    if (open == nullptr || close == nullptr || close < open) {
        kivo_error(missing_parentheses(what).c_str());
        return nullptr;
    }
    *close = '\0';
    size = static_cast<std::size_t>(close - open - 1);
    return open + 1;
}

std::string missing_parentheses(std::string_view what) {
    return "Syntaxe incorrecte pour " + std::string(what) + " - parenthèses manquantes";
}

// Drops the first and the last character; a text of one character becomes empty.
static void drop_first_and_last(char* piece, std::size_t length) {
    // Also keeps length - 2 below from wrapping around.
    if (length < 2) {
        piece[0] = '\0';
        return;
    }
    std::memmove(piece, piece + 1, length - 2);
    piece[length - 2] = '\0';
}

// A lone quote is both first and last character, so it passes the test and becomes empty.
static bool remove_enclosing_quotes(char* piece) {
    std::size_t length = std::strlen(piece);
    if (length == 0 || piece[0] != '\'' || piece[length - 1] != '\'') return false;
    drop_first_and_last(piece, length);
    return true;
}

// Trims outside the quotes only: " ' a ' " gives " a ".
char* strip_quotes_trimmed(char* piece) {
    trim(piece);
    remove_enclosing_quotes(piece);
    return piece;
}

bool strip_quotes_raw(char* piece) {
    return remove_enclosing_quotes(piece);
}

bool strip_leading_quote(char* piece) {
    trim(piece);
    if (piece[0] != '\'') return false;
    drop_first_and_last(piece, std::strlen(piece));
    return true;
}

// Later commas stay in the second part: "a,b,c" gives "a" and "b,c".
char* split_first_comma(char* text) {
    char* comma = std::strchr(text, ',');
    if (comma == nullptr) return nullptr;
    *comma = '\0';
    return comma + 1;
}

std::vector<char*> comma_list(char* text) {
    std::vector<char*> items;
    char* cursor = text;
    while (true) {
        char* comma = std::strchr(cursor, ',');
        if (comma != nullptr) *comma = '\0';
        // Empty pieces are dropped, so "a,,b" gives two items; blanks are kept.
        if (*cursor != '\0') items.push_back(cursor);
        if (comma == nullptr) break;
        cursor = comma + 1;
    }
    return items;
}

static char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(const char* a, const char* b) {
    // If `b` is shorter, its terminator differs from the character in `a` and ends the loop before
    // either text is overrun.
    while (*a != '\0' && ascii_lower(*a) == ascii_lower(*b)) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

// Strictly less, to leave room for the terminator: a field of 8 takes 7 bytes.
bool fits_field(const char* text, std::size_t field_size) {
    return std::strlen(text) < field_size;
}

bool fits_or_report(const char* text, std::size_t field_size, const char* too_long) {
    if (fits_field(text, field_size)) return true;
    kivo_errorf("%s (%zu caractères au maximum)", too_long, field_size - 1);
    return false;
}

void copy_field(char* field, std::size_t field_size, const char* text) {
    if (field_size == 0) return;
    std::size_t length = std::strlen(text);
    // Longer text is cut silently: a field of 4 keeps "abc" of "abcdef".
    if (length >= field_size) length = field_size - 1;
    // memmove: the text may already lie inside the field.
    std::memmove(field, text, length);
    field[length] = '\0';
}

void report_output_error(int error) {
    if (error != 0) {
        kivo_notice("écriture impossible sur la sortie standard : %s", error_text(error).c_str());
    } else {
        kivo_notice("écriture impossible sur la sortie standard");
    }
}

bool read_clock_seconds(std::string_view text, long long& seconds) {
    // Fifteen digits always fit a long long. Signs and blanks are refused, and `seconds` keeps its
    // value on failure.
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    seconds = 0;
    for (char digit : text) seconds = seconds * 10 + (digit - '0');
    return true;
}
