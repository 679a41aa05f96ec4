#pragma once
// A fresh interpreter for each test, and statements run through the dispatcher.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/command_table.h"
#include "interp/dispatcher.h"

inline std::unique_ptr<State> fresh_state() {
    auto state = std::make_unique<State>();
    install_kivo_commands(*state);
    return state;
}

// Runs one statement line and returns what it printed.
inline std::string run_line(State& state, std::string line) {
    testing::internal::CaptureStdout();
    interpret_line(state, line.data());
    return testing::internal::GetCapturedStdout();
}

// Runs the row the line selects straight through its handler, past the dispatcher's
// own checks (the line length), for handlers that must not rely on them.
inline std::string run_handler(State& state, std::string line) {
    const Command* row = find_command(state, line.c_str());
    if (row == nullptr) return "no row";
    Statement statement{line.data(), *row, state};
    testing::internal::CaptureStdout();
    row->handler(statement);
    return testing::internal::GetCapturedStdout();
}
