#include "base/numbers.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/args.h"

namespace {

std::uint32_t bits(int value) { return static_cast<std::uint32_t>(value); }

// Conversion of an out-of-range unsigned value to int is modular since C++20.
int from_bits(std::uint32_t value) { return static_cast<int>(value); }

}  // namespace

int wrapping_add(int a, int b) { return from_bits(bits(a) + bits(b)); }

int wrapping_subtract(int a, int b) { return from_bits(bits(a) - bits(b)); }

int wrapping_multiply(int a, int b) { return from_bits(bits(a) * bits(b)); }

int wrapping_divide(int dividend, int divisor) {
    // In 64 bits, so the smallest value divided by -1 wraps instead of trapping.
    std::int64_t quotient = static_cast<std::int64_t>(dividend) / divisor;
    return from_bits(static_cast<std::uint32_t>(quotient));
}

int saturating_decimal(const char* text) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate in 64 bits and stop growing past the int range, so no digit count overflows.
    std::int64_t magnitude = 0;
    const std::int64_t limit = static_cast<std::int64_t>(INT_MAX) + 1;
    while (*p >= '0' && *p <= '9') {
        if (magnitude <= limit) magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (magnitude > limit) magnitude = limit;
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

long clipped_decimal(std::string_view answer) {
    char clipped[CLIPPED_DECIMAL_BYTES + 1];
    std::size_t kept = answer.size() < CLIPPED_DECIMAL_BYTES ? answer.size() : CLIPPED_DECIMAL_BYTES;
    std::memcpy(clipped, answer.data(), kept);
    clipped[kept] = '\0';
    // Nine digits at most: far inside long, so strtol never reports a range error here.
    return std::strtol(clipped, nullptr, 10);
}
