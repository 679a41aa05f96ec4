// Ctrl-C at a prompt on a terminal: recorded by the handler, acted on where time passes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "base/platform.h"

namespace {

TEST(Interrupt, StopsTheStatementAtThePauseOnce) {
    // Outside a prompt on a terminal a child's Ctrl-C changes nothing.
    note_ctrl_c();
    EXPECT_FALSE(take_ctrl_c());

    catch_interrupts();
    stop_statements_on_ctrl_c();
    raise(SIGINT);
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(pause_microseconds(5000000), Interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Taken once: the next pause runs.
    EXPECT_NO_THROW(pause_microseconds(1));

    note_ctrl_c();
    EXPECT_TRUE(take_ctrl_c());
    EXPECT_FALSE(take_ctrl_c());
    signal(SIGINT, SIG_DFL);
}

TEST(Interrupt, SkippedPausesStillStopOnCtrlC) {
    skip_pauses(true);
    auto start = std::chrono::steady_clock::now();
    pause_microseconds(5000000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    catch_interrupts();
    stop_statements_on_ctrl_c();
    note_ctrl_c();
    EXPECT_THROW(pause_microseconds(1000), Interrupted);
    skip_pauses(false);
    signal(SIGINT, SIG_DFL);
}

}  // namespace
