#include "exercise/difference.h"

#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::size_t code_points(const std::string& text, std::size_t bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool continues(const std::string& text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

}  // namespace

Difference first_difference(const std::string& expected, const std::string& obtained) {
    std::vector<std::string> want = lines_of(expected);
    std::vector<std::string> got = lines_of(obtained);
    Difference difference;
    for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
        if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
        difference.same = false;
        difference.line = i + 1;
        difference.expected_ended = i >= want.size();
        difference.obtained_ended = i >= got.size();
        if (!difference.expected_ended) difference.expected = want[i];
        if (!difference.obtained_ended) difference.obtained = got[i];
        std::size_t byte = 0;
        const std::string& a = difference.expected;
        const std::string& b = difference.obtained;
        while (byte < a.size() && byte < b.size() && a[byte] == b[byte]) ++byte;
        // Back to the start of the character that differs (the bytes before are common).
        while (byte > 0 && (continues(a, byte) || continues(b, byte))) --byte;
        difference.column = code_points(a, byte);
        return difference;
    }
    return difference;
}
