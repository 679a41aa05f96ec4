#include "lsp/analysis.h"

#include <filesystem>
#include <map>

#include "check/checker.h"

namespace lsp {

namespace {

// A module path as the outline has it, quotes and all.
std::string unquoted(std::string text) {
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

std::string resolve_path(const std::string& root, const std::string& path) {
    std::filesystem::path full(path);
    if (full.is_relative()) full = std::filesystem::path(root) / full;
    return full.lexically_normal().string();
}

Analysis analyse(const State& state, const std::string& path, std::string_view text, const std::string& root,
                 const FileReader& read) {
    Analysis facts;
    // The files the script names are looked for where the editor's folder is, open
    // documents first, as the interpreter would find them from there.
    SourceReader source = [&](const std::string& written) -> std::optional<std::string> {
        std::string full = resolve_path(root, written);
        facts.files_read.push_back(full);
        return read(full);
    };
    std::vector<Finding> elsewhere;
    auto sink = [&](const Finding& finding) {
        if (finding.file != path) {
            elsewhere.push_back(finding);
            return;
        }
        std::string message = finding.message;
        if (!finding.command.empty()) message += " (" + finding.command + ")";
        facts.diagnostics.push_back(
            {finding.line, finding.column, finding.length, finding.severity == Severity::error, std::move(message)});
    };
    Outline outline;
    check_source(state, path, text, source, sink, &outline);

    auto place_of = [&](const SourcePlace& place) {
        return NamePlace{place.file == path ? path : resolve_path(root, place.file), place.line, place.column};
    };
    auto copy = [&](const std::vector<OutlineEntry>& from, std::vector<Name>& to) {
        for (const OutlineEntry& entry : from) to.push_back({entry.name, place_of(entry.place)});
    };
    copy(outline.functions, facts.functions);
    copy(outline.package_functions, facts.functions);
    copy(outline.variables, facts.variables);
    copy(outline.modules, facts.modules);
    copy(outline.packages, facts.packages);
    for (const OutlineBlock& block : outline.blocks) {
        facts.blocks.push_back({block.word, block.open.line, block.open.column, block.close.line});
    }
    for (Name& file : facts.modules) file.name = unquoted(file.name);
    for (Name& file : facts.packages) file.name = unquoted(file.name);

    // A module's own findings are shown on the line that loads it, with their place.
    std::map<std::string, const OutlineEntry*> loaded;
    for (const auto* list : {&outline.modules, &outline.packages}) {
        for (const OutlineEntry& entry : *list) loaded.emplace(unquoted(entry.name), &entry);
    }
    for (const Finding& finding : elsewhere) {
        auto found = loaded.find(finding.file);
        std::size_t line = found != loaded.end() ? found->second->place.line : 1;
        std::size_t column = found != loaded.end() ? found->second->place.column : 1;
        std::size_t length = found != loaded.end() ? found->second->name.size() : 1;
        std::string message = format_finding(finding);
        facts.diagnostics.push_back({line, column, length, finding.severity == Severity::error, std::move(message)});
    }
    return facts;
}

}  // namespace lsp
