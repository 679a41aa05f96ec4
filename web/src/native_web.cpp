// The browser's stand-in for the native commands: no compiler and no child process
// exist there, so loading a C package or running inline C says so in one line and
// the script goes on. No package is ever loaded, so a kiv. call never finds one.
#include <cstdio>

#include "native/inline_c.h"
#include "native/packages.h"
#include "native/private_dir.h"

namespace {

void needs_installed_interpreter(const Statement& statement) {
    std::printf("🌐 %s a besoin de l'interpréteur Kivo installé sur l'ordinateur : "
                "le navigateur ne peut pas compiler de C.\n",
                statement.command.name);
}

}  // namespace

void handle_package_charge(Statement& statement) {
    needs_installed_interpreter(statement);
}

void handle_execute_c(Statement& statement) {
    needs_installed_interpreter(statement);
}

const PackageFunction* find_package_function(const State&, const char*) {
    return nullptr;
}

// Never reached: calls look a package function up first, and none is ever found.
void call_package_function(const State&, const char*, const char*) {}

void print_package_function_names(const State&, const char*) {}

void cleanup_packages(State&) {}

// No compiler runs, so no private directory is ever made.
void remove_private_dirs() {}
