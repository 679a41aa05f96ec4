/*
 * Runs each integer helper over a table of inputs and expected results. The arithmetic and
 * wrapping_decimal keep the low 32 bits on overflow, saturating_decimal stops at the nearer end of
 * int, and clipped_decimal bounds the bytes it reads. A failed row prints its input and the loop
 * goes on, so one run shows all the rows that broke.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(WrappingArithmetic, WrapsAroundThe32BitRange) {
    // 46341 * 46341 is 2147488281, just over INT_MAX; less 2^32 it gives -2147479015. INT_MIN / -1
    // would be 2^31, which no int holds and which plain C++ division leaves undefined, so the
    // helper must wrap it to INT_MIN.
    struct Case {
        char op;
        int a;
        int b;
        int result;
    } cases[] = {
        {'+', 2, 3, 5},
        {'+', INT_MAX, 1, INT_MIN},
        {'+', INT_MIN, -1, INT_MAX},
        {'-', INT_MIN, 1, INT_MAX},
        {'-', 0, INT_MIN, INT_MIN},
        {'*', 65536, 65536, 0},
        {'*', 46341, 46341, -2147479015},
        {'*', INT_MIN, -1, INT_MIN},
        {'/', 7, 2, 3},
        {'/', -7, 2, -3},
        {'/', 7, -2, -3},
        {'/', INT_MIN, -1, INT_MIN},
        {'/', INT_MIN, 1, INT_MIN},
    };
    for (const Case& c : cases) {
        // Whatever is not '+', '-' or '*' falls through to division.
        int result = c.op == '+'   ? wrapping_add(c.a, c.b)
                     : c.op == '-' ? wrapping_subtract(c.a, c.b)
                     : c.op == '*' ? wrapping_multiply(c.a, c.b)
                                   : wrapping_divide(c.a, c.b);
        EXPECT_EQ(result, c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

// Operands are read the way the arithmetic computes: modulo 2^32.
TEST(WrappingDecimal, ReadsLeadingDigitsModulo2To32) {
    // blanks_and_plus lets blanks and a '+' come before the digits; without it "+7" reads as 0.
    // Even with it, a blank after the sign ends the number.
    struct Case {
        const char* text;
        bool blanks_and_plus;
        int value;
    } cases[] = {
        {"42", false, 42},
        {"12abc", false, 12},
        {"-5", false, -5},
        {"", false, 0},
        {"-", false, 0},
        {"2147483647", false, INT_MAX},
        {"2147483648", false, INT_MIN},
        {"-2147483648", false, INT_MIN},
        {"4294967296", false, 0},
        {"4294967297", false, 1},
        {"+7", false, 0},
        {"  7", false, 0},
        {"+7", true, 7},
        {" \t -7x", true, -7},
        {"  + 7", true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapping_decimal(c.text, c.blanks_and_plus), c.value)
            << '"' << c.text << "\" blanks_and_plus=" << c.blanks_and_plus;
    }
}

// The number read from a typed line decides the player's choice and each guess.
TEST(SaturatingDecimal, StopsAtTheIntRange) {
    // Overflow depends on the value, not on the count of digits: thirty digits that are nearly all
    // zeros still read as -1.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  \t7 fois", 7},
        {"+3", 3},
        {"-12abc", -12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+ 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"123456789012345678901234567890", INT_MAX},
        {"-000000000000000000000000000001", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturating_decimal(c.text), c.value) << '"' << c.text << '"';
    }
}

// The menu reads its option from the first nine bytes of the answer only.
TEST(ClippedDecimal, ReadsTheFirstNineBytes) {
    // The answer is a std::string because the last case holds a zero byte, where reading stops.
    // Eight blanks and a 5 fill the nine bytes; a ninth blank pushes the 5 out.
    struct Case {
        std::string answer;
        long value;
    } cases[] = {
        {"3", 3},
        {" -2", -2},
        {"", 0},
        {"Jouer", 0},
        {"000000007", 7},
        {"0000000007", 0},  // the 7 is the tenth byte
        {"123456789999", 123456789},
        {"        5", 5},
        {"         5", 0},
        {std::string("1\0" "2", 3), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipped_decimal(c.answer), c.value) << '"' << c.answer << '"';
    }
}

}  // namespace
