/*
 * Gates terminal sequences behind one flag in the shared platform state, and makes control bytes
 * visible by copying plain runs whole between the escaped bytes.
 */
#include "base/escapes.h"

#include "base/platform_state.h"

void set_escapes_enabled(bool enabled) {
    platform().escapes_enabled = enabled;
}

const char* escape(const char* sequence) {
    return platform().escapes_enabled ? sequence : "";
}

void append_visible_text(std::string& out, std::string_view text) {
    auto add_escaped = [&out](unsigned char byte) {
        const char* digits = "0123456789abcdef";
        // Four characters and no NUL, hence the explicit size below: byte 0x1b becomes \x1b.
        const char escaped[] = {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
        out.append(escaped, sizeof escaped);
    };
    // Start of the run not yet copied to out.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != 0x7F && byte != 0xC2) continue;
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        // 0xC2 also leads printable characters: C2 A0 stays in the run, C2 9B becomes \xc2\x9b,
        // and a 0xC2 that ends the text stays.
        if (byte == 0xC2 && !c1) continue;
        out.append(text.data() + plain, i - plain);
        add_escaped(byte);
        if (c1) {
            add_escaped(next);
            ++i;
        }
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

std::string visible_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    append_visible_text(shown, text);
    return shown;
}
