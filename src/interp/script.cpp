#include "interp/script.h"

#include "base/input.h"
#include "interp/dispatcher.h"

void run_script(State& state, std::FILE* file) {
    FileLineReader reader(file);
    while (char* line = reader.next()) {
        // interpret_line trims, passes over comments and refuses overlong lines.
        interpret_line(state, line);
    }
}
