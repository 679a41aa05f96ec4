/*
 * Works out what Tab can offer from the bytes left of the cursor. It steps back to the start of
 * the current word, reads the text before it for open quotes and parentheses, and then filters the
 * name lists that this context allows. A match list can then be reduced to its common beginning,
 * cut so that no UTF-8 character is split.
 */
#include "app/completion.h"

#include <algorithm>

#include "rules/names.h"

namespace {

void add_matches(std::vector<std::string>& matches, const std::vector<std::string>& names,
                 std::string_view word) {
    for (const std::string& name : names) {
        if (name.size() >= word.size() && std::string_view(name).substr(0, word.size()) == word) {
            matches.push_back(name);
        }
    }
}

}  // namespace

Completion complete_at(std::string_view before_cursor, const CompletionNames& names) {
    Completion completion;
    std::size_t start = before_cursor.size();
    // Bytes of 128 and above belong to UTF-8 letters, which variable names may hold.
    while (start > 0 && is_name_byte(before_cursor[start - 1], WRITTEN_NAME)) --start;
    completion.word_start = start;
    std::string_view word = before_cursor.substr(start);

    int depth = 0;
    bool quoted = false;
    for (char c : before_cursor.substr(0, start)) {
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        // A stray ')' leaves the depth at 0; if it went to -1, the next '(' would only return it
        // to 0 and variables would not be offered.
        if (c == ')' && depth > 0) --depth;
    }
    if (quoted) return completion;
    if (depth > 0) {
        add_matches(completion.matches, names.variables, word);
    } else if (!word.empty()) {
        add_matches(completion.matches, names.commands, word);
        add_matches(completion.matches, names.callables, word);
    }
    // Sorting comes first because std::unique removes only neighbouring repeats.
    std::sort(completion.matches.begin(), completion.matches.end());
    completion.matches.erase(std::unique(completion.matches.begin(), completion.matches.end()),
                             completion.matches.end());
    return completion;
}

std::string common_prefix(const std::vector<std::string>& matches) {
    if (matches.empty()) return "";
    std::string prefix = matches.front();
    for (const std::string& match : matches) {
        std::size_t same = 0;
        while (same < prefix.size() && same < match.size() && prefix[same] == match[same]) ++same;
        prefix.resize(same);
    }
    // «é» and «è» share their first byte: never end inside a UTF-8 character.
    std::size_t last = prefix.size();
    while (last > 0 && (static_cast<unsigned char>(prefix[last - 1]) & 0xC0) == 0x80) --last;
    if (last > 0 && static_cast<unsigned char>(prefix[last - 1]) >= 0xC0) {
        unsigned char lead = static_cast<unsigned char>(prefix[last - 1]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // For "é" (C3 A9) and "è" (C3 A8) the prefix is the lone byte C3: 1 byte where 2 are
        // needed, so it is dropped.
        if (prefix.size() - (last - 1) < length) prefix.resize(last - 1);
    }
    return prefix;
}
