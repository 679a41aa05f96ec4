#include <gtest/gtest.h>

#include <string>

#include "base/escapes.h"

namespace {

// Control bytes are shown \xNN so that none can drive a terminal; every other byte stays.
TEST(VisibleText, ShowsControlBytesAndKeepsTheRest) {
    struct Case {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        {"ki.console('a')", "ki.console('a')"},
        {"a\tb\n", "a\\x09b\\x0a"},
        {std::string("x\0y", 3), "x\\x00y"},
        {"\x1b[2J", "\\x1b[2J"},
        {"del\x7f", "del\\x7f"},
        // C1 in UTF-8 (U+009B, a one-character CSI) goes byte by byte; © (C2 A9) stays.
        {"\xc2\x9b" "1m", "\\xc2\\x9b1m"},
        {"\xc2\xa9 été", "\xc2\xa9 été"},
        {"fin \xc2", "fin \xc2"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visible_text(c.text), c.shown);
        std::string line = "> ";
        append_visible_text(line, c.text);
        EXPECT_EQ(line, std::string("> ") + c.shown);
    }
}

}  // namespace
