/*
 * Turns one run of the checker over a document into the facts the server needs. The sink sorts
 * findings as they arrive: the document's own become diagnostics at once, those of other files
 * wait in a list. The outline filled by the same run then gives the names and blocks, and tells
 * which line loads each file. With it, the waiting findings are stored under their absolute path
 * and summed up in one diagnostic per file. Sorting comes last, once these summaries and the count
 * of hidden findings are in.
 */
#include "lsp/analysis.h"

#include <algorithm>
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
    // An absolute path ignores the root. The normalising is purely textual, so the file need not
    // exist: root /a/b with ../c.kim gives /a/c.kim.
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
        // Recorded before the read, so a file that could not be read is listed too.
        facts.files_read.push_back(full);
        return read(full);
    };
    std::vector<Finding> elsewhere;
    std::size_t hidden = 0;
    std::size_t first_hidden_line = 0;
    auto sink = [&](const Finding& finding) {
        if (finding.file != path) {
            if (elsewhere.size() < MAX_DIAGNOSTICS) elsewhere.push_back(finding);
            return;
        }
        if (facts.diagnostics.size() >= MAX_DIAGNOSTICS) {
            // Only the first hidden finding leaves its line, where the closing count will be
            // placed.
            if (hidden++ == 0) first_hidden_line = finding.line;
            return;
        }
        std::string message = finding.message;
        if (!finding.command.empty()) message += " (" + finding.command + ")";
        facts.diagnostics.push_back({finding.line, finding.column, finding.length, finding.severity == Severity::error,
                                     std::move(message), finding.command, finding.fixes});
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
    // Only the copies lose their quotes; the outline's entries keep them, and the length of a
    // summary's underline is taken from there.
    for (Name& file : facts.modules) file.name = unquoted(file.name);
    for (Name& file : facts.packages) file.name = unquoted(file.name);

    if (hidden > 0) {
        // With 1003 findings, 1000 are kept and this one announces 3.
        facts.diagnostics.push_back({first_hidden_line, 1, 1, false,
                                     "… et " + std::to_string(hidden) + (hidden > 1 ? " constats" : " constat") + " de plus, non montrés (les " +
                                         std::to_string(MAX_DIAGNOSTICS) + " premiers le sont) : corrigez-les d'abord"});
    }

    // A module's findings are its own document's; the line that loads it says how many
    // there are and points to each.
    std::map<std::string, const OutlineEntry*> loaded;
    for (const auto* list : {&outline.modules, &outline.packages}) {
        // emplace keeps the first entry, so a file loaded twice is summed up at its first loading
        // line.
        for (const OutlineEntry& entry : *list) loaded.emplace(unquoted(entry.name), &entry);
    }
    std::map<std::string, Diagnostic> summaries;  // by the path as written
    for (const Finding& finding : elsewhere) {
        std::string full = resolve_path(root, finding.file);
        std::string message = finding.message;
        if (!finding.command.empty()) message += " (" + finding.command + ")";
        bool error = finding.severity == Severity::error;
        facts.elsewhere[full].push_back(
            {finding.line, finding.column, finding.length, error, message, finding.command, finding.fixes});
        auto found = loaded.find(finding.file);
        auto [summary, first] = summaries.try_emplace(finding.file, Diagnostic{
            found != loaded.end() ? found->second->place.line : 1, found != loaded.end() ? found->second->place.column : 1,
            found != loaded.end() ? found->second->name.size() : 1, false, ""});
        (void)first;
        // One error among the findings makes the whole summary an error.
        summary->second.error = summary->second.error || error;
        summary->second.related.push_back({{full, finding.line, finding.column}, finding.length, std::move(message)});
    }
    for (auto& [written, summary] : summaries) {
        std::size_t count = summary.related.size();
        // A summary is created only together with a related finding, so front() has one to return.
        const Related& head = summary.related.front();
        summary.message = written + " : " + std::to_string(count) + (count > 1 ? " constats" : " constat") +
                          ", le premier ligne " + std::to_string(head.place.line) + " : " + head.message;
        facts.diagnostics.push_back(std::move(summary));
    }
    // Stable, so diagnostics on the same line stay in the order they were added.
    std::stable_sort(facts.diagnostics.begin(), facts.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return facts;
}

}  // namespace lsp
