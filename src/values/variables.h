#pragma once
// The global variable table: named texts for the life of the process.

constexpr int MAX_VARIABLES = 100;
constexpr int VARIABLE_NAME_SIZE = 50;
constexpr int VARIABLE_VALUE_SIZE = 500;

struct Variable {
    char name[VARIABLE_NAME_SIZE];
    char value[VARIABLE_VALUE_SIZE];
    int is_numeric;
};

extern Variable variables[MAX_VARIABLES];
extern int var_count;

// Creates or overwrites a variable. A name or value too long for its field is
// refused with a message rather than cut (a cut name could merge two variables).
void set_variable(const char* name, const char* value, int is_numeric);

// Value text of the first variable of that name, or nullptr after "Variable non trouvée".
const char* get_variable_value(const char* name);

void handle_variable(char* line);
void handle_input(char* line);
