#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace {

// Every kind of byte, alone and inside runs of plain text, and appending to a buffer
// that already holds something.
TEST(Json, StringsEscapedAsJsonReadersNeed) {
    struct Case {
        const char* text;
        const char* json;
    } cases[] = {
        {"", "\"\""},
        {"Bonjour Lea", "\"Bonjour Lea\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\x1b[31mrouge\x7f\n", "\"\\u001b[31mrouge\\u007f\\u000a\""},
        {"caf\xc3\xa9 \xf0\x9f\x92\xa1!", "\"caf\xc3\xa9 \xf0\x9f\x92\xa1!\""},
        {"caf\xe9 \xc3 \xc0\xaf \xed\xa0\x80", "\"caf\\ufffd \\ufffd \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
        std::string out = "{\"x\":";
        append_json_string(out, c.text);
        EXPECT_EQ(out, std::string("{\"x\":") + c.json) << c.text;
    }
}

}  // namespace
