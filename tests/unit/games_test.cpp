#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/games.h"
#include "test_state.h"

namespace {

struct Exchange {
    const char* prompt;  // must have come out before the answer is typed
    const char* answer;  // nullptr closes the keyboard
};

// Plays a game in a child whose output goes to a pipe (so stdio buffers it) and
// whose keyboard stays silent until the expected prompt has arrived, as a user
// at a terminal would. A prompt left in the buffer would leave both sides
// waiting; the timeout turns that into a failure. Returns the whole output.
std::string play(const char* statement, const std::vector<Exchange>& steps) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
        ADD_FAILURE() << "pipe";
        return "";
    }
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        std::clearerr(stdin);
        char line[1000];
        std::snprintf(line, sizeof line, "%s", statement);
        interpret_line(*fresh_state(), line);
        std::fflush(stdout);
        _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    std::string output;
    // One more piece of output; false when the child ends or stays silent for 5 s.
    auto read_more = [&]() {
        pollfd ready{from_child[0], POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(from_child[0], chunk, sizeof chunk);
        if (n <= 0) return false;
        output.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    auto wait_for = [&](const std::string& wanted, std::size_t from) {
        while (output.find(wanted, from) == std::string::npos) {
            if (!read_more()) return false;
        }
        return true;
    };
    std::size_t seen = 0;
    bool keyboard_open = true;
    for (const Exchange& step : steps) {
        if (!wait_for(step.prompt, seen)) {
            ADD_FAILURE() << "prompt \"" << step.prompt << "\" not shown before the read; output so far:\n"
                          << output;
            break;
        }
        seen = output.find(step.prompt, seen) + std::strlen(step.prompt);
        if (step.answer == nullptr) {
            close(to_child[1]);
            keyboard_open = false;
            continue;
        }
        std::string typed = std::string(step.answer) + "\n";
        if (write(to_child[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
            ADD_FAILURE() << "write";
        }
    }
    if (keyboard_open) close(to_child[1]);
    // Whatever is left, then the end of the child (killed if it hangs).
    while (read_more()) {
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(from_child[0]);
    return output;
}

// Every game shows its prompt before it waits for the keyboard.
TEST(GamePrompts, ShownBeforeEachRead) {
    std::string quiz = play("ki.quizz(q, r)", {{"Votre réponse: ", "r"}});
    EXPECT_NE(quiz.find("🎉 Correct! Bonne réponse!\n"), std::string::npos) << quiz;

    std::string rock = play("ki.rock.leaf", {{"Votre choix: ", "2"}});
    EXPECT_NE(rock.find("Vous: Feuille 📄\n"), std::string::npos) << rock;

    // 0 is below any number drawn; the third prompt comes out and the keyboard closes there.
    std::string guess = play("ki.devine.number()",
                             {{"Essai 1/7: ", "0"}, {"Essai 2/7: ", "0"}, {"Essai 3/7: ", nullptr}});
    EXPECT_NE(guess.find("Essai 2/7: 📈 Plus grand!\nEssai 3/7: Essai 4/7: "), std::string::npos) << guess;
    EXPECT_NE(guess.find("💀 Perdu! Le nombre était "), std::string::npos) << guess;
}

}  // namespace
