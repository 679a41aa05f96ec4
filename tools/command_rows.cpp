// kivo-rows: the one description of the commands, printed from the command table and
// the documentation compiled in, for the generators (tools/gen-names.js, tools/gen-docs.js).
//
//   kivo-rows          a first line "# N rangs, M commandes, version V", then one line per
//                      row of the table, in its order: name, argument form, family,
//                      reference key (the docs/commandes.txt entry that describes it),
//                      separated by tabs
//   kivo-rows --docs   docs/commandes.txt as read by the interpreter, in JSON
//   kivo-rows --options  the options of the manual, from the option table
//                      (src/app/options.cpp), in its order: the form, a tab, the paragraph
//
// Both fail (status 1, the problems on standard error) when the documentation has a
// line its reader skips or a row of the table that no entry describes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/options.h"
#include "base/json.h"
#include "base/version.h"
#include "help/help.h"

namespace {

const char* form_name(Arguments form) {
    switch (form) {
    case Arguments::text: return "text";
    case Arguments::none: return "none";
    case Arguments::console: return "console";
    case Arguments::math: return "math";
    case Arguments::condition: return "condition";
    case Arguments::while_loop: return "while_loop";
    case Arguments::for_loop: return "for_loop";
    case Arguments::number: return "number";
    case Arguments::numbers: return "numbers";
    case Arguments::input: return "input";
    case Arguments::function: return "function";
    case Arguments::module: return "module";
    case Arguments::package: return "package";
    case Arguments::c_snippet: return "c_snippet";
    case Arguments::variable: return "variable";
    case Arguments::call: return "call";
    case Arguments::block_word: return "block_word";
    case Arguments::bare_draw: return "bare_draw";
    }
    return "?";
}

const HelpEntry* entry_of(const char* row) {
    for (const HelpEntry& entry : help_data().entries) {
        for (const std::string& name : entry.rows) {
            if (name == row) return &entry;
        }
    }
    return nullptr;
}

// The overload set below writes every value; a text through the interpreter's one JSON writer.
std::string json(const std::string& text) {
    return json_string(text);
}

std::string json(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (const std::string& line : lines) out += (out.size() > 1 ? "," : "") + json(line);
    return out + "]";
}

std::string json(const HelpBlock& block) {
    return "{\"script\":" + json(block.script) + ",\"input\":" + json(block.input) + "}";
}

void print_docs() {
    const HelpData& data = help_data();
    std::printf("{\"families\":[");
    for (std::size_t i = 0; i < data.families.size(); ++i) {
        std::printf("%s{\"name\":%s,\"summary\":%s}", i ? "," : "", json(data.families[i].name).c_str(),
                    json(data.families[i].summary).c_str());
    }
    std::printf("],\"entries\":[");
    for (std::size_t i = 0; i < data.entries.size(); ++i) {
        const HelpEntry& e = data.entries[i];
        std::string args = "[", examples = "[", errors = "[";
        for (const HelpArgument& a : e.arguments)
            args += (args.size() > 1 ? "," : "") + std::string("{\"name\":") + json(a.name) + ",\"meaning\":" + json(a.meaning) + "}";
        for (const HelpBlock& b : e.examples) examples += (examples.size() > 1 ? "," : "") + json(b);
        for (const HelpError& r : e.errors) {
            errors += (errors.size() > 1 ? "," : "") + std::string("{\"kind\":") +
                      json(r.red ? "erreur" : "avertissement") + ",\"message\":" + json(r.message) +
                      ",\"script\":" + json(r.trigger.script) + ",\"input\":" + json(r.trigger.input) + "}";
        }
        std::printf("%s{\"name\":%s,\"structure\":%s,\"title\":%s,\"family\":%s,\"rows\":%s,\"syntax\":%s,"
                    "\"args\":%s],\"explanation\":%s,\"examples\":%s],\"errors\":%s]}",
                    i ? "," : "", json(e.name).c_str(), e.structure ? "true" : "false", json(e.title).c_str(),
                    json(e.family).c_str(), json(e.rows).c_str(), json(e.syntax).c_str(), args.c_str(),
                    json(e.explanation).c_str(), examples.c_str(), errors.c_str());
    }
    std::printf("]}\n");
}

// One line an option: a tab or a newline in a text would make two fields or two options.
int print_options() {
    for (const OptionRow& row : option_table()) {
        if (row.manual == nullptr) continue;
        std::string form = manual_form(row);
        for (const std::string& text : {form, std::string(row.manual)}) {
            if (text.find_first_of("\t\n") != std::string::npos) {
                std::fprintf(stderr, "src/app/options.cpp: %s: a tab or a newline in the manual's text\n", row.name);
                return 1;
            }
        }
        std::printf("%s\t%s\n", form.c_str(), row.manual);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const HelpData& data = help_data();
    std::vector<std::string> problems = data.problems;
    for (const Command& row : kivo_commands()) {
        if (entry_of(row.name) == nullptr) problems.push_back(std::string(row.name) + ": no entry of docs/commandes.txt describes this row");
    }
    for (const std::string& problem : problems) std::fprintf(stderr, "docs/commandes.txt: %s\n", problem.c_str());
    if (!problems.empty()) return 1;

    if (argc == 2 && std::strcmp(argv[1], "--docs") == 0) {
        print_docs();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--options") == 0) return print_options();
    if (argc != 1) {
        std::fprintf(stderr, "usage: kivo-rows [--docs | --options]\n");
        return 2;
    }
    std::size_t commands = 0;
    for (const HelpEntry& entry : data.entries) commands += entry.structure ? 0 : 1;
    std::printf("# %zu rangs, %zu commandes, version %s\n", kivo_commands().size(), commands, KIVO_RELEASE);
    for (const Command& row : kivo_commands()) {
        const HelpEntry* entry = entry_of(row.name);
        std::printf("%s\t%s\t%s\t%s\n", row.name, form_name(row.arguments), entry->family.c_str(), entry->name.c_str());
    }
    return 0;
}
