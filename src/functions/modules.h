#pragma once
// Module files of function definitions, read without running them.
#include "functions/functions.h"

constexpr int MAX_MODULES = 20;
constexpr int MAX_MODULE_FUNCTIONS = 100;
constexpr int MODULE_PATH_SIZE = 500;

struct KivoModule {
    char path[MODULE_PATH_SIZE];
    KivoFunction functions[MAX_MODULE_FUNCTIONS];
    int function_count;
    int loaded;
};

extern KivoModule kivo_modules[MAX_MODULES];
extern int kivo_module_count;

void handle_lire_module(char* line);

// Reads one module file and registers its definitions, in the module record and
// in the global function table while it has room. Prints its own report.
void load_kivo_module(const char* path);
