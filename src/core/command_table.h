#pragma once
// The built-in commands, tested by substring search in this order.
#include <cstddef>

using CommandHandler = void (*)(char* line);

struct Command {
    const char* name;
    CommandHandler handler;
};

extern const Command command_table[];
extern const std::size_t command_count;
