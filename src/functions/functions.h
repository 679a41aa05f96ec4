#pragma once
// The function registry: ki.fonction definitions and their execution.
void handle_fonction(char* line);
int find_kivo_function(const char* name);
void execute_kivo_function(const char* function_name, const char* args);
