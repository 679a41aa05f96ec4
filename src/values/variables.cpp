#include "values/variables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/args.h"
#include "base/platform.h"
#include "rules/arguments.h"
#include "rules/line.h"

namespace {

int find_variable(const State& state, const char* name, std::size_t length) {
    // No name is empty and none fits a longer one. Compared inline: names are a few
    // bytes, fewer than a library call's set-up.
    if (length == 0 || length >= VARIABLE_NAME_SIZE) return -1;
    return state.variables.find([name, length](const Variable& v) {
        std::size_t i = 0;
        while (i < length && v.name[i] == name[i]) ++i;
        return i == length && v.name[length] == '\0';
    });
}

}  // namespace

void set_variable(State& state, const char* name, const char* value) {
    set_variable(state, std::string_view(name), std::string_view(value));
}

void set_variable(State& state, std::string_view name, std::string_view value) {
    if (name.empty()) {
        kivo_error(EMPTY_VARIABLE_NAME);
        return;
    }
    if (!Statement::fits_parameter(VARIABLE_NAME_FIELD, name.size())) return;
    if (!Statement::fits_parameter(VARIABLE_VALUE_FIELD, value.size())) return;
    // Both fit their fields (checked above): copied by memmove, since a value may come
    // from a variable of the table.
    int index = find_variable(state, name.data(), name.size());
    Variable* slot = index >= 0 ? &state.variables[static_cast<std::size_t>(index)] : state.variables.append();
    if (slot == nullptr) {
        kivo_error("Trop de variables définies");
        return;
    }
    if (index < 0) {
        std::memmove(slot->name, name.data(), name.size());
        slot->name[name.size()] = '\0';
    }
    std::memmove(slot->value, value.data(), value.size());
    slot->value[value.size()] = '\0';
}

const char* get_variable_value(const State& state, const char* name) {
    return get_variable_value(state, std::string_view(name));
}

const char* get_variable_value(const State& state, std::string_view name) {
    int index = find_variable(state, name.data(), name.size());
    if (index >= 0) return state.variables[static_cast<std::size_t>(index)].value;
    kivo_error("Variable non trouvée");
    return nullptr;
}

void handle_variable(Statement& statement) {
    char* line = statement.line;
    std::size_t length = statement.length != Statement::UNMEASURED ? statement.length : std::strlen(line);
    char* equals = static_cast<char*>(std::memchr(line, '=', length));
    if (equals == nullptr) {
        kivo_error(VARIABLE_WITHOUT_EQUALS);
        return;
    }
    std::string_view before(line, static_cast<std::size_t>(equals - line));
    // When the line begins with the command, the name is what follows it.
    std::size_t command = statement.name_length;
    std::string_view name = command != 0 && command <= before.size() ? trimmed_view(before.substr(command))
                                                                      : variable_name(before, statement.command.name);
    if (name.empty()) {
        kivo_error(EMPTY_VARIABLE_NAME);
        return;
    }
    std::string_view value = trimmed_view(std::string_view(equals + 1, static_cast<std::size_t>(line + length - equals - 1)));
    // A leading quote drops the first and the last byte (a lone quote leaves nothing).
    if (!value.empty() && value.front() == '\'') value = value.size() < 2 ? value.substr(1) : value.substr(1, value.size() - 2);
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
