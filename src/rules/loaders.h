#pragma once
// The files a script loads, each read by one function for the run and the checker
// alike: the loader acts on the list it returns, the checker reports from it, so
// the two cannot read a file differently. Nothing here opens a file or prints.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/line.h"

// ---- ki.lire.module ---------------------------------------------------------

// A line of a module that the loader acts on: a definition to register, a line refused
// with a message (over MAX_LINE_LENGTH bytes, or a name that does not fit), or the first
// definition past the module's limit, passed over in silence with all after it.
enum class ModuleLineKind { definition, too_long, name_too_long, past_limit };
struct ModuleEntry {
    ModuleLineKind kind;
    unsigned long long number;  // from 1; 64 bits as the loader counts
    std::string_view line;      // the line as the loader reads it (see read_module)
    std::string_view name;      // a definition's (or the name found too long), as definition_parts cuts it
    std::string_view code;
};

// Every line of a module's text that the loader acts on, in order. Lines end at '\n'
// as read_input_line cuts them (a last line without one counts); each keeps its first
// KEPT_LINE_BYTES bytes, up to a NUL, and the first loses a UTF-8 byte-order mark.
// A line is a definition when is_definition_line holds; longer than MAX_LINE_LENGTH,
// it is refused; without the parts definition_parts cuts it is passed over, as every
// other line; past `max_functions` definitions, the first is listed as past_limit;
// a name that does not fit `name_size` (terminator included) is refused. The entries
// view `text`.
std::vector<ModuleEntry> read_module(std::string_view text, std::size_t max_functions, std::size_t name_size);

// The run's words for a refused line, too_long or name_too_long ("Ligne N du module ignorée: ...").
std::string module_refusal(const ModuleEntry& entry, std::size_t name_size);

// ---- ki.package.charge ------------------------------------------------------

// The scan reads the C source as fgets pieces of at most this many bytes.
constexpr std::size_t PACKAGE_SCAN_PIECE = 999;

// A kiv_package_ function the scan finds in a C source, or one it refuses.
enum class PackageEntryKind {
    function,       // loaded under `name`
    name_too_long,  // declared, but its name does not fit name_size: not loaded
    past_limit,     // the first declaration past max_functions: the scan stops there
};
struct PackageEntry {
    PackageEntryKind kind;
    std::string_view name;      // "kiv_package_somme"
    unsigned long long number;  // the line, from 1
    std::string_view line;      // the whole line
};

// The scan of a C source, in order. Lines end at '\n'; the scan reads each as fgets
// pieces of PACKAGE_SCAN_PIECE bytes, each up to a NUL, and package_function_in finds
// at most one name in a piece. The entries view `text`.
std::vector<PackageEntry> read_package(std::string_view text, std::size_t max_functions, std::size_t name_size);
