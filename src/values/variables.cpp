#include "values/variables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/args.h"
#include "base/platform.h"
#include "rules/arguments.h"
#include "rules/line.h"

namespace {

int find_variable(const State& state, const char* name) {
    // The first bytes compared inline: most names differ there, and a library call
    // per variable was most of a lookup.
    return state.variables.find(
        [name](const Variable& v) { return v.name[0] == name[0] && std::strcmp(v.name, name) == 0; });
}

}  // namespace

void set_variable(State& state, const char* name, const char* value) {
    if (name[0] == '\0') {
        kivo_error(EMPTY_VARIABLE_NAME);
        return;
    }
    if (!Statement::fits_parameter(VARIABLE_NAME_FIELD, name)) return;
    if (!Statement::fits_parameter(VARIABLE_VALUE_FIELD, value)) return;
    // Both fit their fields (checked above): copied with their terminators, by memmove
    // since a value may come from a variable of the table.
    std::size_t value_bytes = std::strlen(value) + 1;
    int index = find_variable(state, name);
    if (index >= 0) {
        std::memmove(state.variables[static_cast<std::size_t>(index)].value, value, value_bytes);
        return;
    }
    Variable* slot = state.variables.append();
    if (slot == nullptr) {
        kivo_error("Trop de variables définies");
        return;
    }
    std::memmove(slot->name, name, std::strlen(name) + 1);
    std::memmove(slot->value, value, value_bytes);
}

const char* get_variable_value(const State& state, const char* name) {
    int index = find_variable(state, name);
    if (index >= 0) return state.variables[static_cast<std::size_t>(index)].value;
    kivo_error("Variable non trouvée");
    return nullptr;
}

void handle_variable(Statement& statement) {
    char* line = statement.line;
    char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        kivo_error(VARIABLE_WITHOUT_EQUALS);
        return;
    }
    std::string_view cut = variable_name(std::string_view(line, static_cast<std::size_t>(equals - line)),
                                         statement.command.name);
    *equals = '\0';
    char* name = line + (cut.data() - line);
    name[cut.size()] = '\0';
    char* value = equals + 1;
    trim(value);
    if (name[0] == '\0') {
        kivo_error(EMPTY_VARIABLE_NAME);
        return;
    }
    if (value[0] == '\'') strip_leading_quote(value);
    set_variable(statement.state, name, value);
}

void handle_input(Statement& statement) {
    auto [args, message] = statement.pieces<2>();
    if (args == nullptr) return;
    trim(args);
    // Refused before the question is asked: the answer would have nowhere to go.
    if (args[0] == '\0') {
        kivo_error(EMPTY_VARIABLE_NAME);
        return;
    }
    trim(message);
    std::size_t length = std::strlen(message);
    if (length >= 2 && message[0] == '\'' && message[length - 1] == '\'') {
        std::printf("%.*s", static_cast<int>(length - 2), message + 1);
    }
    flush_output();
    std::string answer;
    if (!read_line(answer)) return;
    // The whole typed line is the answer: a long one is refused, never split into statements.
    set_variable(statement.state, args, answer.c_str());
}
