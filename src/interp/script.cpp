#include "interp/script.h"

#include <string>

#include "base/input.h"
#include "interp/dispatcher.h"

void run_script(State& state, std::FILE* file) {
    FileLineReader reader(file);
    std::string line;
    while (reader.read(line)) {
        // interpret_line trims, passes over comments and refuses overlong lines.
        interpret_line(state, line.data());
    }
}
