#pragma once
// The three ways the commands read and compute whole numbers. Each is defined for
// every input: no reading or sum of any text overflows.
#include <cstddef>
#include <string_view>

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
int wrapping_decimal(const char* text, bool blanks_and_plus);

// A number typed at the keyboard: blanks, an optional sign, then digits. Beyond the
// int range it saturates at INT_MIN or INT_MAX; no digit gives 0.
int saturating_decimal(const char* text);

// Only the first CLIPPED_DECIMAL_BYTES bytes of the answer are read (as strtol reads
// them: blanks, a sign, digits), as a menu's ten-byte answer buffer would hold them.
inline constexpr std::size_t CLIPPED_DECIMAL_BYTES = 9;
long clipped_decimal(std::string_view answer);
