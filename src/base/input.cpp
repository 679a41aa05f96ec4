#include "base/input.h"

namespace {
constexpr std::size_t KEPT_BYTES = 8192;
}

bool read_input_line(std::FILE* stream, std::string& line) {
    line.clear();
    bool read_any = false;
    int c;
    while ((c = std::getc(stream)) != EOF) {
        read_any = true;
        if (c == '\n') return true;
        if (line.size() < KEPT_BYTES) line.push_back(static_cast<char>(c));
    }
    return read_any;
}
