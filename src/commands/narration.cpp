#include "commands/narration.h"

#include <cstdio>

#include "base/platform.h"

void print_line(const char* text) {
    std::printf("%s\n", text);
}

void narrate(const Narration* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        print_line(steps[i].text);
        pause_microseconds(steps[i].pause);
    }
}
