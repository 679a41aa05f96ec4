#pragma once
// Module files of function definitions.
void handle_lire_module(char* line);
void load_kivo_module(const char* path);
