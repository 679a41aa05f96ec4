#include "rules/loaders.h"

#include <limits>

#include "base/args.h"
#include "base/input.h"

namespace {

// The next line of `rest` without its newline; an empty rest has none.
bool next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    std::size_t newline = rest.find('\n');
    line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    return true;
}

std::string_view up_to_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

std::vector<ModuleEntry> read_module(std::string_view text, std::size_t max_functions, std::size_t name_size) {
    std::vector<ModuleEntry> entries;
    std::size_t functions = 0;
    bool past_limit = false;
    unsigned long long number = 0;
    std::string_view raw;
    while (next_line(text, raw)) {
        ++number;
        // The loader's order: the line as kept, cut at a NUL, then the mark.
        std::string_view line = up_to_nul(raw.substr(0, KEPT_LINE_BYTES));
        if (number == 1) line.remove_prefix(byte_order_mark_length(line));
        if (!is_definition_line(line)) continue;
        if (line.size() > MAX_LINE_LENGTH) {
            entries.push_back({ModuleLineKind::too_long, number, line, {}, {}});
            continue;
        }
        std::string_view name, code;
        if (!definition_parts(line, name, code)) continue;
        if (functions >= max_functions) {
            if (!past_limit) entries.push_back({ModuleLineKind::past_limit, number, line, name, code});
            past_limit = true;
            continue;
        }
        // Cutting the name could make two definitions share one.
        ModuleLineKind kind = name.size() >= name_size ? ModuleLineKind::name_too_long : ModuleLineKind::definition;
        // A definition counts against the module's limit whether the function table takes it or not.
        if (kind == ModuleLineKind::definition) ++functions;
        entries.push_back({kind, number, line, name, code});
    }
    return entries;
}

std::string module_refusal(const ModuleEntry& entry, std::size_t name_size) {
    bool long_line = entry.kind == ModuleLineKind::too_long;
    return "Ligne " + std::to_string(entry.number) + " du module ignorée: " +
           (long_line ? "ligne trop longue (" : "nom de fonction trop long (") +
           std::to_string(long_line ? MAX_LINE_LENGTH : name_size - 1) + " caractères au maximum)";
}

std::vector<PackageEntry> read_package(std::string_view text, std::size_t max_functions, std::size_t name_size) {
    std::vector<PackageEntry> entries;
    std::size_t found = 0;
    unsigned long long number = 0;
    std::string_view raw;
    while (next_line(text, raw)) {
        ++number;
        // An empty line is still one piece.
        for (std::size_t offset = 0; offset == 0 || offset < raw.size(); offset += PACKAGE_SCAN_PIECE) {
            // Any length, to tell a name too long from no declaration at all.
            std::string_view piece = up_to_nul(raw.substr(offset, PACKAGE_SCAN_PIECE));
            std::string_view name = package_function_in(piece, std::numeric_limits<std::size_t>::max());
            if (name.empty()) continue;
            if (name.size() >= name_size) {
                entries.push_back({PackageEntryKind::name_too_long, name, number, raw});
                continue;
            }
            if (found == max_functions) {
                entries.push_back({PackageEntryKind::past_limit, name, number, raw});
                return entries;
            }
            ++found;
            entries.push_back({PackageEntryKind::function, name, number, raw});
        }
    }
    return entries;
}
