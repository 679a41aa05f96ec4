#pragma once
// One policy for "did you mean": the checker's "noms proches", the prompt's hints,
// the help and completion all offer the same names for the same slip.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
