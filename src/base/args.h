#pragma once
// Diagnostics and the cutting rules that every command handler shares.
// Handlers cut the statement line in place; pointers returned here point into it.
#include <cstddef>
#include <string>
#include <string_view>
#include <string_view>
#include <vector>

// Longest statement line, in bytes, without its terminator.
constexpr std::size_t MAX_LINE_LENGTH = 999;

// Prints one red error line on standard output.
void kivo_error(const char* message);

// The same, formatted: limits are stated from the constants that set them.
[[gnu::format(printf, 1, 2)]] void kivo_errorf(const char* format, ...);

// How many error lines the two functions above have printed in this process.
unsigned long long errors_reported();

// The interpreter's own messages about its run (an option, a file, the output), on
// standard error: "kivo : <message>", with the French space before the colon.
[[gnu::format(printf, 1, 2)]] void kivo_notice(const char* format, ...);

// The one line said when standard output cannot be written, with the errno's words
// (none for 0): every host's seam says it the same way.
void report_output_error(int error);

// C-locale white space (space, \t \n \v \f \r); bytes of 128 and above belong to
// UTF-8 sequences and are never blanks.
inline bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Removes leading and trailing C-locale white space in place; the text stays at the buffer's start.
void trim(char* text);

// The same trimming as a view into the text, which stays whole: every reader of a line
// that keeps its columns (the checker, the rules, the explanations) trims with this one.
inline std::string_view trimmed_view(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && is_blank(*begin)) ++begin;
    while (end != begin && is_blank(end[-1])) --end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

// Text between the first '(' and the last ')' of the line, cut in place (not trimmed).
// Without both, or with the last ')' before the first '(', reports
// missing_parentheses(what) and returns nullptr.
char* argument_text(char* line, const char* what);

// The same for a line of `length` bytes, with the length of the text returned.
char* argument_text(char* line, std::size_t length, const char* what, std::size_t& size);

// "Syntaxe incorrecte pour <what> - parenthèses manquantes": the run's words, which the
// checker repeats.
std::string missing_parentheses(std::string_view what);

// Trims, then removes an enclosing pair of single quotes; a lone quote becomes empty.
// Returns the same buffer.
char* strip_quotes_trimmed(char* piece);

// Removes an enclosing pair of single quotes without trimming first; true when removed.
bool strip_quotes_raw(char* piece);

// When the trimmed piece begins with a quote, drops its first and its last character.
// Returns true when the piece began with a quote.
bool strip_leading_quote(char* piece);

// Cuts at the first comma; returns the rest (further commas included), or nullptr without a comma.
char* split_first_comma(char* text);

// Splits at every comma, dropping empty items; items are not trimmed.
std::vector<char*> comma_list(char* text);

// Case-insensitive equality of the C locale: only A to Z fold, every other byte
// (accented letters included) must match exactly.
bool equal_ignoring_ascii_case(const char* a, const char* b);

// True when the text fits a field of `field_size` bytes, terminator included.
bool fits_field(const char* text, std::size_t field_size);

// fits_field, or else reports "<too_long> (<field_size - 1> caractères au maximum)"
// and returns false.
bool fits_or_report(const char* text, std::size_t field_size, const char* too_long);

// Bounded copy into a field; the caller has checked that it fits.
void copy_field(char* field, std::size_t field_size, const char* text);

// A fixed clock as --horloge and an exercise's "=== horloge" write it: seconds since 1970
// in digits only, at most 15 of them (no sign, no space). False for anything else.
bool read_clock_seconds(std::string_view text, long long& seconds);
