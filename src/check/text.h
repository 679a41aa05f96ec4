#pragma once
// The interpreter's cutting rules as views into a line that stays whole, so that every
// piece keeps its column; and the nearest names for a misspelt one.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// Trims the blanks of base/args.h.
std::string_view trim_view(std::string_view text);
bool contains(std::string_view text, std::string_view part);
bool starts_with(std::string_view text, std::string_view prefix);

// The command or call name that starts the text (COMMAND_NAME of rules/names.h), without
// final dots ("ki.math(" gives ki.math, "kiv.f." gives kiv.f).
std::string_view name_at(std::string_view text);

// The text between the first '(' and the last ')'; false without both, or when the last
// ')' comes before the first '('.
bool argument_view(std::string_view line, std::string_view& arguments);

// True when the piece, as it is, begins and ends with a single quote (a lone quote does).
bool quoted_raw(std::string_view piece);

// Trims, then drops an enclosing pair of single quotes; a lone quote becomes empty.
std::string_view strip_quotes_trimmed_view(std::string_view piece);

// Splits at every `separator`, empty pieces included.
std::vector<std::string_view> split_all(std::string_view text, char separator);

// First-comma split: `rest` keeps any further commas; false without a comma.
bool split_comma(std::string_view text, std::string_view& first, std::string_view& rest);

}  // namespace check
