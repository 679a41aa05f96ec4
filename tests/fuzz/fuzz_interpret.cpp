// libFuzzer target: feeds arbitrary lines to the dispatcher (make fuzz).
// Left out: lines that would start the C compiler, and counted loops, whose
// user-chosen counts can rightly run for billions of iterations. Pauses return at
// once and standard input is empty, so every other command ends quickly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/command_table.h"
#include "interp/dispatcher.h"

extern "C" int usleep(useconds_t) { return 0; }
extern "C" int nanosleep(const timespec*, timespec*) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh interpreter per input, so that each run is reproducible on its own.
    auto state = std::make_unique<State>();
    install_kivo_commands(*state);
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        bool skipped = false;
        for (const char* name : {"ki.execute.c", "ki.package.charge", "ki.for", "ki.loop"}) {
            if (line.find(name) != std::string::npos) skipped = true;
        }
        if (!skipped) interpret_line(*state, line.data());
        start = end + 1;
    }
    std::clearerr(stdin);
    return 0;
}
