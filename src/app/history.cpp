#include "app/history.h"

#include <cstdio>
#include <cstdlib>

// Read with stdio, not iostreams: those would bring their locale machinery into every
// start of the interpreter, a terminal's or not.
LineHistory::LineHistory(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    std::FILE* file = std::fopen(path_.c_str(), "r");
    if (file == nullptr) return;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&buffer, &capacity, file)) >= 0) {
        ++lines_in_file_;
        std::string line(buffer, static_cast<std::size_t>(length));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty()) continue;
        lines_.push_back(line);
        if (lines_.size() > CAPACITY) lines_.pop_front();
    }
    std::free(buffer);
    std::fclose(file);
}

bool LineHistory::add(const std::string& line) {
    if (line.empty() || (!lines_.empty() && lines_.back() == line)) return false;
    lines_.push_back(line);
    if (lines_.size() > CAPACITY) lines_.pop_front();
    if (path_.empty()) return true;
    // Appending is enough until the file would pass the cap; then it is written anew.
    if (lines_in_file_ >= CAPACITY) {
        rewrite();
        return true;
    }
    std::FILE* file = std::fopen(path_.c_str(), "a");
    if (file == nullptr) {
        path_.clear();
        return true;
    }
    std::fprintf(file, "%s\n", line.c_str());
    if (std::fclose(file) != 0) path_.clear();
    ++lines_in_file_;
    return true;
}

void LineHistory::rewrite() {
    std::FILE* file = std::fopen(path_.c_str(), "w");
    if (file == nullptr) {
        path_.clear();
        return;
    }
    for (const std::string& line : lines_) std::fprintf(file, "%s\n", line.c_str());
    if (std::fclose(file) != 0) path_.clear();
    lines_in_file_ = lines_.size();
}

std::string default_history_path() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return "";
    return std::string(home) + "/.kivo_history";
}
