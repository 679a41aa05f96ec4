#pragma once
// One policy for "did you mean": the checker's "noms proches", the prompt's hints,
// the help and completion all offer the same names for the same slip.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Which bytes make a name: ASCII letters, digits and '_' always (whatever the locale,
// which the prompt sets), then by the caller's choice '.' (command and call names:
// ki.math, kiv.f), the bytes of 0x80 and above (the UTF-8 letters a variable's name
// may hold), and whether a digit may begin one.
struct NameRule {
    bool dots = false;
    bool utf8 = false;
    bool letter_first = false;
};
// x, total_2: what the explanations and the slips take for a variable written by a learner.
constexpr NameRule PLAIN_NAME{false, false, true};
// What a ki.variable line can set.
constexpr NameRule VARIABLE_NAME{false, true, false};
// ki.console, kiv.f.g: the command or call a line starts with.
constexpr NameRule COMMAND_NAME{true, false, false};
// What an editor takes for the name under the cursor, and underlines.
constexpr NameRule WRITTEN_NAME{true, true, false};

constexpr bool is_name_byte(char c, NameRule rule) {
    unsigned char byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           c == '_' || (rule.dots && c == '.') || (rule.utf8 && byte >= 0x80);
}

// How many bytes of the name begin `text` (0 when none does).
constexpr std::size_t name_length(std::string_view text, NameRule rule) {
    std::size_t length = 0;
    while (length < text.size() && is_name_byte(text[length], rule)) ++length;
    if (rule.letter_first && length > 0 && text[0] >= '0' && text[0] <= '9') return 0;
    return length;
}

// The whole of `text` is one name.
constexpr bool is_name(std::string_view text, NameRule rule) {
    return !text.empty() && name_length(text, rule) == text.size();
}

// Names are compared only up to this length: no table holds a longer one (variables
// and functions keep 49 bytes), and it keeps every comparison short.
constexpr std::size_t NEAREST_NAME_CAP = 64;

// At most this many names are offered.
constexpr std::size_t NEAREST_COUNT = 3;

// How many edits a word of `length` bytes may be from a name and still be offered:
// two for short words, a third of the length for long ones.
std::size_t near_enough(std::size_t length);

// Levenshtein distance counted in bytes (the names offered are ASCII or compared as
// written), but never more than `limit + 1`: the computation stops as soon as the
// distance must exceed `limit`, so it costs at most the shorter length times 2*limit+1.
std::size_t bounded_distance(std::string_view a, std::string_view b, std::size_t limit);

// The names of `candidates` nearest to `word`: those at the smallest distance found,
// within near_enough(word), at most NEAREST_COUNT of them in the candidates' order
// (the word itself, when it is one, alone), each name once; none for an empty word or a
// word or name over the cap.
std::vector<std::string> nearest_names(std::string_view word, const std::vector<std::string>& candidates);

// "a", "a ou b", "a, b ou c".
std::string said_with_or(const std::vector<std::string>& names);
