#pragma once
// C packages compiled into shared libraries and called by name.
void handle_package_charge(char* line);
void load_kivo_package(const char* path);

// Package function index (package index * 100 + local index) of a C name, or -1.
int find_package_function(const char* name);
void get_package_info(int func_index, int* package_index, int* local_index);
void call_package_function(const char* function_name, const char* args);

// For the listing of callable names: how many package records exist, and
// each loaded package's function names printed through "<indent>- %s\n".
int package_record_count();
void print_package_function_names(const char* indent);

// Closes every loaded library and deletes its file (end of interactive mode).
void cleanup_packages();
