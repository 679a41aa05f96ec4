#pragma once
// The function registry: ki.fonction definitions and their execution.

constexpr int MAX_FUNCTIONS = 100;
constexpr int FUNCTION_NAME_SIZE = 50;
constexpr int FUNCTION_CODE_SIZE = 5000;
constexpr int FUNCTION_FILENAME_SIZE = 500;

struct KivoFunction {
    char name[FUNCTION_NAME_SIZE];
    char code[FUNCTION_CODE_SIZE];
    char filename[FUNCTION_FILENAME_SIZE];
};

extern KivoFunction kivo_functions[MAX_FUNCTIONS];
extern int kivo_function_count;

// Appends a function to the global table when there is room; returns false when it is full.
// The texts must fit their fields (checked by the callers, which report their own messages).
bool append_kivo_function(const char* name, const char* code, const char* filename);

void handle_fonction(char* line);
int find_kivo_function(const char* name);
void execute_kivo_function(const char* function_name, const char* args);
