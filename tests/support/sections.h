// The section format shared by case files and terminal session files: a line
// "=== <kind> [name]" opens a section; text before the first one is a comment.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Section {
    std::string kind;
    std::string name;
    std::string body;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps each body byte for byte, a missing final newline included.
inline std::vector<Section> parse_sections(const std::string& text) {
    std::vector<Section> sections;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.rfind("=== ", 0) == 0) {
            Section section;
            std::string header = line.substr(4);
            std::size_t space = header.find(' ');
            section.kind = header.substr(0, space);
            if (space != std::string::npos) section.name = header.substr(space + 1);
            sections.push_back(section);
        } else if (!sections.empty()) {
            sections.back().body += text.substr(pos, next - pos);
        }
        pos = next;
    }
    return sections;
}

// Appends the non-empty lines of a section's body (an env or steps section).
inline void add_lines(const std::string& body, std::vector<std::string>& lines) {
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) lines.push_back(line);
    }
}
