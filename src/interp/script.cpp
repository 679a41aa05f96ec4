/*
 * Feeds a file to the dispatcher line by line, all through one Origin.
 */
#include "interp/script.h"

#include "base/input.h"
#include "interp/dispatcher.h"
#include "rules/line.h"

void run_script(State& state, std::FILE* file, const char* name) {
    FileLineReader reader(file);
    Origin origin{{name, 0}};
    while (char* line = reader.next()) {
        ++origin.place.line;
        if (origin.place.line == 1) line += byte_order_mark_length(line);
        // interpret_line trims, passes over comments and refuses overlong lines.
        interpret_line_at(state, line, origin);
    }
}
