#pragma once
// The prompt's history: the lines typed, oldest first, capped, kept in a file across
// sessions. Without a file (no home) or when it cannot be written, the history still
// serves the session and nothing is said: it is a comfort, never an error.
#include <cstddef>
#include <deque>
#include <string>

class LineHistory {
public:
    static constexpr std::size_t CAPACITY = 1000;

    // Reads `path` when it exists; an empty path keeps the history in memory only.
    explicit LineHistory(std::string path);

    // Adds a typed line, unless it is empty or repeats the last one; true when added.
    // The file gets it at once, so a session that ends abruptly keeps it too.
    bool add(const std::string& line);

    const std::deque<std::string>& lines() const { return lines_; }
    bool saved() const { return !path_.empty(); }

private:
    void rewrite();
    std::string path_;
    std::deque<std::string> lines_;
    std::size_t lines_in_file_ = 0;
};

// ~/.kivo_history, or "" without a home.
std::string default_history_path();
