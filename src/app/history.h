#pragma once
// The prompt's history: the lines typed, oldest first, capped, kept in a file across
// sessions. Without a file (no home) or when it cannot be written, the history still
// serves the session and nothing is said: it is a comfort, never an error.
//
// The file is read only when it is a regular file (a FIFO or a link to a device is
// neither read nor written), and a line too long to be a statement is skipped.
// Several sessions may share it: each appends its own lines under a lock, and the
// one that finds it past the cap keeps its last lines, whoever wrote them. It is
// created readable by its owner only.
#include <cstddef>
#include <deque>
#include <string>

class LineHistory {
public:
    static constexpr std::size_t CAPACITY = 1000;
    // Longer lines are no statement anyone will recall: they are not kept.
    static constexpr std::size_t LONGEST_LINE = 4096;

    // Reads `path` when it exists; an empty path keeps the history in memory only.
    explicit LineHistory(std::string path);

    // Adds a typed line, unless it is empty or repeats the last one; true when added.
    // The file gets it at once, so a session that ends abruptly keeps it too.
    bool add(const std::string& line);

    const std::deque<std::string>& lines() const { return lines_; }
    bool saved() const { return !path_.empty(); }

private:
    void append(const std::string& line);
    std::string path_;
    std::deque<std::string> lines_;
    std::size_t lines_in_file_ = 0;
};

// ~/.kivo_history, or "" without a home.
std::string default_history_path();
