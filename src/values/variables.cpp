#include "values/variables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/input.h"

Variable variables[MAX_VARIABLES];
int var_count = 0;

void set_variable(const char* name, const char* value, int is_numeric) {
    if (!fits_field(name, VARIABLE_NAME_SIZE)) {
        kivo_error("Nom de variable trop long (49 caractères au maximum)");
        return;
    }
    if (!fits_field(value, VARIABLE_VALUE_SIZE)) {
        kivo_error("Valeur trop longue (499 caractères au maximum)");
        return;
    }
    for (int i = 0; i < var_count; ++i) {
        if (std::strcmp(variables[i].name, name) == 0) {
            copy_field(variables[i].value, VARIABLE_VALUE_SIZE, value);
            variables[i].is_numeric = is_numeric;
            return;
        }
    }
    if (var_count >= MAX_VARIABLES) {
        kivo_error("Trop de variables définies");
        return;
    }
    Variable& slot = variables[var_count];
    copy_field(slot.name, VARIABLE_NAME_SIZE, name);
    copy_field(slot.value, VARIABLE_VALUE_SIZE, value);
    slot.is_numeric = is_numeric;
    ++var_count;
}

const char* get_variable_value(const char* name) {
    for (int i = 0; i < var_count; ++i) {
        if (std::strcmp(variables[i].name, name) == 0) return variables[i].value;
    }
    kivo_error("Variable non trouvée");
    return nullptr;
}

void handle_variable(char* line) {
    char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        kivo_error("Syntaxe incorrecte pour variable - signe '=' manquant");
        return;
    }
    *equals = '\0';
    char* name = line;
    char* value = equals + 1;
    trim(name);
    trim(value);
    static const char command[] = "ki.variable";
    if (std::strstr(name, command) != nullptr) {
        name += sizeof command - 1;
        trim(name);
    }
    if (name[0] == '\0') {
        kivo_error("Nom de variable vide");
        return;
    }
    if (value[0] == '\'') {
        strip_leading_quote(value);
        set_variable(name, value, 0);
    } else if (std::strcmp(value, "true") == 0 || std::strcmp(value, "false") == 0) {
        set_variable(name, value, 0);
    } else {
        set_variable(name, value, 1);
    }
}

void handle_input(char* line) {
    char* args = argument_text(line, "ki.input");
    if (args == nullptr) return;
    char* message = split_first_comma(args);
    if (message == nullptr) {
        kivo_error("ki.input nécessite deux arguments: variable et message");
        return;
    }
    trim(args);
    trim(message);
    std::size_t length = std::strlen(message);
    if (length >= 2 && message[0] == '\'' && message[length - 1] == '\'') {
        std::printf("%.*s", static_cast<int>(length - 2), message + 1);
    }
    std::fflush(stdout);
    std::string answer;
    if (!read_input_line(stdin, answer)) return;
    // The whole typed line is the answer: a long one is refused, never split into statements.
    set_variable(args, answer.c_str(), 0);
}
