// Placeholder until C packages are built: no package is ever loaded.
#include "native/packages.h"

#include "core/args.h"

void handle_package_charge(char*) { kivo_error("Fonction Kivo non implémentée"); }
void load_kivo_package(const char*) {}
int find_package_function(const char*) { return -1; }
void get_package_info(int func_index, int* package_index, int* local_index) {
    *package_index = func_index / 100;
    *local_index = func_index % 100;
}
void call_package_function(const char*, const char*) {}
int package_record_count() { return 0; }
void print_package_function_names(const char*) {}
void cleanup_packages() {}
