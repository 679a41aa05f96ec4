/*
 * Exercises the small text helpers that cut a command line into its arguments: trimming, finding
 * the text between parentheses, stripping quotes, splitting at commas, reading a clock value and
 * comparing names. The helpers that cut text write into the buffer they are given, so literals are
 * first copied into a local array. Each test builds its own input and shares no state with the
 * others, so they can run in any order. Expected values pin the odd results as well as the plain
 * ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/args.h"

namespace {

std::string trimmed(const char* text) {
    // Holds 63 bytes and the final NUL; snprintf would silently cut a longer case.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    trim(buffer);
    return buffer;
}

// Blanks between words stay, and so does the no-break space (bytes C2 A0), which is not a C locale
// blank.
TEST(Trim, RemovesCLocaleBlanksOnly) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"\tx \r", "x"},
        {"  a b  ", "a b"},
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"x\r\n", "x"},
        {"\xc3\xa9 ", "\xc3\xa9"},         // UTF-8 bytes are never blanks
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
        {"abc", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed(c.input), c.expected) << "input: " << c.input;
}

TEST(Trim, KeepsTextAtBufferStart) {
    char buffer[] = "   hello";
    char* before = buffer;
    trim(buffer);
    EXPECT_EQ(before, buffer);
    // Reading from the start of the array shows that the text itself moved over the three leading
    // blanks.
    EXPECT_STREQ(buffer, "hello");
}

TEST(ArgumentText, FirstOpenToLastClose) {
    struct Case {
        const char* line;
        const char* expected;  // nullptr: missing parentheses
    } cases[] = {
        {"ki.console('a') (b)", "'a') (b"},
        {"ki.math((2+3))", "(2+3)"},
        {"ki.x()", ""},
        {"ki.x)", nullptr},
        {"ki.x(", nullptr},
        {"ki.console)x(", nullptr},  // last ')' before the first '('
        {"ki.x", nullptr},
    };
    for (const Case& c : cases) {
        char line[100];
        std::snprintf(line, sizeof line, "%s", c.line);
        // The capture must end before the expectations run, or a failure report printed to stdout
        // would be swallowed with it.
        testing::internal::CaptureStdout();
        // The name in the error message comes from this second argument, not from the line, so one
        // expected message serves every failing case.
        char* args = argument_text(line, "ki.x");
        std::string printed = testing::internal::GetCapturedStdout();
        if (c.expected == nullptr) {
            EXPECT_EQ(args, nullptr) << c.line;
            EXPECT_EQ(printed, "\033[31mERREUR KIVO: Syntaxe incorrecte pour ki.x - parenthèses manquantes\033[0m\n");
        } else {
            ASSERT_NE(args, nullptr) << c.line;
            EXPECT_STREQ(args, c.expected);
            EXPECT_EQ(printed, "");
        }
    }
}

// The trimmed form drops outer blanks, then a pair of quotes; the raw form wants the quotes at the
// very ends. The leading form looks only at the first quote and drops the last character whatever
// it is: "'abc" gives "ab".
TEST(QuoteStripping, TrimmedRawAndLeading) {
    struct Case {
        const char* input;
        const char* trimmed_result;
        const char* raw_result;
        const char* leading_result;
    } cases[] = {
        {"  'l'ami'  ", "l'ami", "  'l'ami'  ", "l'ami"},
        {"'", "", "", ""},
        {"'abc", "'abc", "'abc", "ab"},
        {" 'abc'", "abc", " 'abc'", "abc"},
        {"''", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {"'abc' fin", "'abc' fin", "'abc' fin", "abc' fi"},
    };
    for (const Case& c : cases) {
        // One copy per helper, since each call may change its buffer.
        char a[64], b[64], d[64];
        std::snprintf(a, sizeof a, "%s", c.input);
        std::snprintf(b, sizeof b, "%s", c.input);
        std::snprintf(d, sizeof d, "%s", c.input);
        EXPECT_STREQ(strip_quotes_trimmed(a), c.trimmed_result) << c.input;
        strip_quotes_raw(b);
        EXPECT_STREQ(b, c.raw_result) << c.input;
        strip_leading_quote(d);
        EXPECT_STREQ(d, c.leading_result) << c.input;
    }
}

TEST(CommaSplit, AtTheFirstCommaOnly) {
    char text[] = "a, 'b,c', d";
    char* second = split_first_comma(text);
    // Stops the test here on null, because the next split works on this pointer.
    ASSERT_NE(second, nullptr);
    char* third = split_first_comma(second);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(text, "a");
    // Quotes do not protect a comma: the second split cuts inside 'b,c', and the blank after the
    // first comma is kept.
    EXPECT_STREQ(second, " 'b");
    EXPECT_STREQ(third, "c', d");

    char none[] = "abc";
    EXPECT_EQ(split_first_comma(none), nullptr);

    // A quoted comma survives when it comes after the first one and the rest is not split again.
    char quoted[] = "nom, 'Bonjour, toi'";
    EXPECT_STREQ(split_first_comma(quoted), " 'Bonjour, toi'");
    EXPECT_STREQ(quoted, "nom");
}

TEST(CommaList, DropsEmptyItemsKeepsBlankOnes) {
    struct Case {
        const char* input;
        std::vector<std::string> expected;
    } cases[] = {
        {"1,,2", {"1", "2"}},
        {",a,", {"a"}},
        {"a, ,b", {"a", " ", "b"}},
        {"", {}},
        {",,,", {}},
        {"x", {"x"}},
    };
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.input);
        std::vector<std::string> got;
        // Copying into strings makes the comparison below look at the contents rather than at
        // pointers.
        for (char* item : comma_list(text)) got.emplace_back(item);
        EXPECT_EQ(got, c.expected) << c.input;
    }
}

}  // namespace

namespace {

// The edges of --horloge and of an exercise's clock: 15 digits pass, 16 do not.
TEST(ClockSeconds, DigitsOnlyFifteenAtMost) {
    struct Case {
        const char* text;
        bool read;
        long long seconds;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"1700000000", true, 1700000000},
        {"999999999999999", true, 999999999999999},
        {"1000000000000000", false, 0},
        {"", false, 0},
        {"+5", false, 0},
        {"-5", false, 0},
        {" 5", false, 0},
        {"5s", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted case expects -1, so a success that left the value unwritten would fail.
        long long seconds = -1;
        EXPECT_EQ(read_clock_seconds(c.text, seconds), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(CaseFolding, OnlyAsciiLettersFold) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Do Majeur", "do majeur", true},
        {"FER", "fer", true},
        {"ré", "RÉ", false},  // accented letters never fold
        {"ré", "Ré", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"[", "{", false},  // neighbours of the letters do not fold
    };
    // '[' and '{' differ by 32, just like 'A' and 'a', so folding without a range check would
    // wrongly match them.
    for (const Case& c : cases) EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
