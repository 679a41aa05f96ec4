// libFuzzer target: feeds arbitrary lines to the dispatcher (make fuzz).
// Lines that would start the C compiler are left out; pauses return at once and
// standard input is empty, so every command runs to its end quickly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "core/dispatcher.h"

extern "C" int usleep(useconds_t) { return 0; }
extern "C" int nanosleep(const timespec*, timespec*) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        if (line.find("ki.execute.c") == std::string::npos && line.find("ki.package.charge") == std::string::npos) {
            interpret_line(line.data());
        }
        start = end + 1;
    }
    std::clearerr(stdin);
    return 0;
}
