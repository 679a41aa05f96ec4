#pragma once
// How far apart two names are, for "did you mean" suggestions.
#include <cstddef>
#include <string_view>

// Levenshtein distance counted in bytes: the command names are ASCII.
std::size_t edit_distance(std::string_view a, std::string_view b);
