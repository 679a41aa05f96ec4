#pragma once
// What Tab completes at the prompt, worked out from the text before the cursor.
// Kept apart from the line editor so that the rules are tested without a terminal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The names Tab may offer, gathered afresh at each Tab.
struct CompletionNames {
    std::vector<std::string> commands;   // the table's names
    std::vector<std::string> callables;  // kiv. functions and package functions, as called
    std::vector<std::string> variables;
};

struct Completion {
    std::size_t word_start = 0;        // where the word being completed begins
    std::vector<std::string> matches;  // sorted, without repeats; empty for none
};

// Inside an open '(' the word is a variable name (an empty word offers them all);
// elsewhere a command or kiv. name, which needs at least one letter typed. Inside a
// quoted text nothing is completed.
Completion complete_at(std::string_view before_cursor, const CompletionNames& names);

// Longest text that every match begins with.
std::string common_prefix(const std::vector<std::string>& matches);
