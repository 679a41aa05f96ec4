#pragma once
// The interpreter's whole mutable state: one object, created by main (or by a test,
// or by the fuzz target for each input) and handed to every statement.
#include <sys/types.h>

#include <cstddef>
#include <span>

#include "interp/fixed_table.h"
#include "interp/place.h"
#include "rules/arguments.h"

struct Command;
class CommandIndex;
class StatementHooks;

constexpr std::size_t MAX_VARIABLES = 100;
constexpr std::size_t VARIABLE_NAME_SIZE = 50;
constexpr std::size_t VARIABLE_VALUE_SIZE = 500;

// Every variable's fields, whichever command sets it, and the run's words for what does
// not fit them.
constexpr Parameter VARIABLE_NAME_FIELD{"nom", ArgumentKind::written, nullptr, VARIABLE_NAME_SIZE,
                                        "Nom de variable trop long (49 caractères au maximum)"};
constexpr Parameter VARIABLE_VALUE_FIELD{"valeur", ArgumentKind::text, nullptr, VARIABLE_VALUE_SIZE,
                                         "Valeur trop longue (499 caractères au maximum)"};

struct Variable {
    char name[VARIABLE_NAME_SIZE];
    char value[VARIABLE_VALUE_SIZE];
};

constexpr std::size_t MAX_FUNCTIONS = 100;
constexpr std::size_t FUNCTION_NAME_SIZE = 50;
constexpr std::size_t FUNCTION_CODE_SIZE = 5000;
constexpr std::size_t FUNCTION_FILENAME_SIZE = 500;
// A function's name as a definition or a call writes it, and the run's words when it does
// not fit.
constexpr Parameter FUNCTION_NAME_FIELD{"nom", ArgumentKind::function, nullptr, FUNCTION_NAME_SIZE,
                                        "Nom de fonction trop long (49 caractères au maximum)"};
// Nested calls: deep enough for any sensible nesting, far below what the stack can take.
constexpr int MAX_CALL_DEPTH = 64;

struct KivoFunction {
    char name[FUNCTION_NAME_SIZE];
    char code[FUNCTION_CODE_SIZE];
    char filename[FUNCTION_FILENAME_SIZE];
    // Where it is defined, for the places its statements report: the module's path or
    // the file of its ki.fonction line (which `filename` calls "current"), and the line.
    char defined_in[FUNCTION_FILENAME_SIZE];
    unsigned long long defined_line;
};

// Modules are only counted: their definitions go to the function table.
constexpr std::size_t MAX_MODULES = 20;
constexpr std::size_t MAX_MODULE_FUNCTIONS = 100;
constexpr std::size_t MODULE_PATH_SIZE = 500;
// A cut path would name another file than the one written. (Named as the syntax line writes it.)
constexpr Parameter MODULE_PATH_FIELD{"'chemin/du/module.kim'", ArgumentKind::path, nullptr, MODULE_PATH_SIZE,
                                      "Chemin de module trop long (499 caractères au maximum)"};

constexpr std::size_t MAX_PACKAGES = 20;
constexpr std::size_t MAX_PACKAGE_FUNCTIONS = 100;
constexpr std::size_t PACKAGE_NAME_SIZE = 50;
constexpr std::size_t PACKAGE_PATH_SIZE = 500;

using PackageFunction = void (*)();

struct KivoPackage {
    char so_path[PACKAGE_PATH_SIZE];
    void* handle;
    char function_names[MAX_PACKAGE_FUNCTIONS][PACKAGE_NAME_SIZE];
    PackageFunction functions[MAX_PACKAGE_FUNCTIONS];
    int function_count;
    // The library file as the load put it at so_path: the clean-up deletes only that file.
    bool placed;
    dev_t placed_device;
    ino_t placed_inode;
};

constexpr std::size_t MAX_DATABASES = 50;
constexpr std::size_t DB_ID_SIZE = 9;
constexpr std::size_t DB_DATA_SIZE = 2500;

// Slots are filled in order and never reused: a deleted slot still counts.
struct KivoDatabase {
    char id[DB_ID_SIZE];
    char data[DB_DATA_SIZE];
    int active;
};

constexpr std::size_t MAX_INVENTAIRE_ITEMS = 50;
constexpr std::size_t INVENTAIRE_NOM_SIZE = 50;
constexpr std::size_t INVENTAIRE_TYPE_SIZE = 30;
constexpr std::size_t INVENTAIRE_DESCRIPTION_SIZE = 100;

// Slots are filled in order and never reused: a used-up item keeps its place and number.
struct InventaireItem {
    char nom[INVENTAIRE_NOM_SIZE];
    char type[INVENTAIRE_TYPE_SIZE];
    char description[INVENTAIRE_DESCRIPTION_SIZE];
    int quantite;
    int actif;
};

constexpr std::size_t COLOR_NAME_SIZE = 20;
constexpr std::size_t JOIN_RESULT_SIZE = 1000;
// What ki.console's '+' pieces join into, and the run's words when they do not fit.
constexpr Parameter JOINED_TEXT_FIELD{"texte joint", ArgumentKind::text, nullptr, JOIN_RESULT_SIZE,
                                      "Texte joint trop long (999 caractères au maximum)"};
constexpr std::size_t C_CODE_SIZE = 2500;

// ki.alors / ki.autre blocks and the condition they test.
struct Blocks {
    int last_condition = 0;
    bool skipping = false;
};

struct State {
    // User-provided, not defaulted: value-initialising a State (make_unique<State>())
    // would otherwise zero the whole of its tables before the members' own initialisers.
    State() {}

    FixedTable<Variable, MAX_VARIABLES> variables;
    FixedTable<KivoFunction, MAX_FUNCTIONS> functions;
    std::size_t module_count = 0;
    FixedTable<KivoPackage, MAX_PACKAGES> packages;
    FixedTable<KivoDatabase, MAX_DATABASES> databases;
    FixedTable<InventaireItem, MAX_INVENTAIRE_ITEMS> inventory;
    Blocks blocks;
    char color[COLOR_NAME_SIZE] = "DEFAULT";
    // The escape sequence of `color`, looked up when it is set; nullptr for a name
    // outside the colour table, which prints no sequence.
    const char* color_sequence = nullptr;
    int call_depth = 0;
    // Set when the depth limit is hit: every enclosing call stops too, or a body calling
    // itself twice would still run 2^64 statements.
    bool calls_aborted = false;
    char join_result[JOIN_RESULT_SIZE] = "";
    char c_code[C_CODE_SIZE] = "";
    // A graded test's script loads modules from its own folder only: no other pupil's
    // module, and no file of the machine, by an absolute or a climbing path.
    bool folder_files_only = false;
    // The command table, searched in order (see find_command), and its names indexed
    // for that search (shared by every state running the same table).
    std::span<const Command> commands;
    const CommandIndex* command_index = nullptr;
    // The statement running now (nullptr for a line run without a reader that counts).
    const Origin* origin = nullptr;
    // Called before and after each line the dispatcher handles, or nullptr.
    StatementHooks* hooks = nullptr;
};
