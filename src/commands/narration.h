#pragma once
// Narrated commands print a line, then pause, step after step.
#include <cstddef>
#include <cstdint>

struct Narration {
    const char* text;
    std::uint64_t pause;  // microseconds, after the line
};

void print_line(const char* text);
void narrate(const Narration* steps, std::size_t count);

template <std::size_t N>
void narrate(const Narration (&steps)[N]) {
    narrate(steps, N);
}
