#include <cstdio>

#include "base/args.h"
#include "interp/command.h"

const char* Statement::label() const {
    return command.label != nullptr ? command.label : command.name;
}

char* Statement::arguments() {
    return argument_text(line, label());
}

void Statement::arity_error(const char* what) const {
    char message[300];
    std::snprintf(message, sizeof message, "%s nécessite %s", command.name, what);
    kivo_error(message);
}
