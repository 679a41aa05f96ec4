#pragma once
// The three ways the commands read and compute whole numbers. Each is defined for
// every input: no reading or sum of any text overflows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/args.h"

// Expression arithmetic: 32-bit two's complement that wraps around (INT_MAX + 1 is
// INT_MIN), computed in unsigned or 64-bit so that no overflow is undefined.
int wrapping_add(int a, int b);
int wrapping_subtract(int a, int b);
int wrapping_multiply(int a, int b);
// Truncates toward zero; `divisor` must not be 0. INT_MIN / -1 wraps to INT_MIN.
int wrapping_divide(int dividend, int divisor);

// Decimal digits at the start of the text, wrapped modulo 2^32 like the arithmetic:
// an optional '-' first; with `blanks_and_plus`, leading blanks and a '+' too.
// Reading stops at the first other byte; no digit gives 0.
// Inline: the expressions read two operands a statement, and the call was half the cost.
inline int wrapping_decimal(const char* text, bool blanks_and_plus) {
    const char* p = text;
    if (blanks_and_plus) {
        while (is_blank(*p)) ++p;
    }
    bool negative = false;
    if (*p == '-' || (blanks_and_plus && *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint32_t value = 0;
    // One comparison a digit: a byte below '0' wraps to a large value.
    for (std::uint32_t digit; (digit = static_cast<unsigned char>(*p) - static_cast<std::uint32_t>('0')) < 10u; ++p) {
        value = value * 10u + digit;
    }
    if (negative) value = 0u - value;
    // Conversion of an out-of-range unsigned value to int is modular since C++20.
    return static_cast<int>(value);
}

// A number typed at the keyboard: blanks, an optional sign, then digits. Beyond the
// int range it saturates at INT_MIN or INT_MAX; no digit gives 0.
int saturating_decimal(const char* text);

// Only the first CLIPPED_DECIMAL_BYTES bytes of the answer are read (as strtol reads
// them: blanks, a sign, digits), as a menu's ten-byte answer buffer would hold them.
inline constexpr std::size_t CLIPPED_DECIMAL_BYTES = 9;
long clipped_decimal(std::string_view answer);
