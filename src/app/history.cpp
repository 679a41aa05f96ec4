#include "app/history.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

LineHistory::LineHistory(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        ++lines_in_file_;
        if (line.empty()) continue;
        lines_.push_back(line);
        if (lines_.size() > CAPACITY) lines_.pop_front();
    }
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
