#include "base/json.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at `p` (1 to 4), or 0 when the byte
// there starts none: a stray continuation byte, an overlong form, a surrogate, a cut
// sequence, or a byte of another encoding (a script saved in Latin-1).
std::size_t utf8_length(const unsigned char* p) {
    if (p[0] < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
        if (p[0] == 0xE0) low = 0xA0;
        if (p[0] == 0xED) high = 0x9F;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
        if (p[0] == 0xF0) low = 0x90;
        if (p[0] == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The text ends with a NUL, which is no continuation byte: nothing is read past it.
    if (p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string json_string(const char* text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

void append_json_string(std::string& out, const char* text) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        // Plain ASCII, most of any text, goes in runs.
        const unsigned char* run = p;
        while (*p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') ++p;
        if (p != run) out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (*p == '\0') break;
        unsigned char byte = *p;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++p;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
            ++p;
        } else if (std::size_t length = utf8_length(p)) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            // JSON is UTF-8: a byte that is not is the replacement character.
            out += "\\ufffd";
            ++p;
        }
    }
    out += '"';
}
