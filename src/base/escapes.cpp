#include "base/escapes.h"

#include "base/platform_state.h"

void set_escapes_enabled(bool enabled) {
    platform().escapes_enabled = enabled;
}

const char* escape(const char* sequence) {
    return platform().escapes_enabled ? sequence : "";
}

std::string visible_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    auto add_escaped = [&shown](unsigned char byte) {
        const char* digits = "0123456789abcdef";
        shown += "\\x";
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            add_escaped(byte);
            add_escaped(next);
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            add_escaped(byte);
        } else {
            shown += text[i];
        }
    }
    return shown;
}
