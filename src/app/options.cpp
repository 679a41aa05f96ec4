#include "app/options.h"

#include <cstdlib>
#include <cstring>

#include "base/args.h"

Options parse_options(int argc, const char* const argv[], const char* no_color_variable) {
    Options options;
    options.no_color = no_color_variable != nullptr && no_color_variable[0] != '\0';
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (options_ended) {
            options.arguments.push_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else if (word == "--help" || word == "-h") {
            if (options.action == Action::run) options.action = Action::help;
        } else if (word == "--version" || word == "-V") {
            if (options.action == Action::run) options.action = Action::version;
        } else if (word == "--sans-couleur") {
            options.no_color = true;
        } else if (word == "--rapide") {
            options.fast = true;
        } else if (word == "--trace") {
            options.trace = true;
        } else if (word == "--trace=json" || word == "--trace=json-changements") {
            options.trace = true;
            options.trace_json = true;
            options.trace_json_changes = word == "--trace=json-changements";
        } else if (word == "--pas-a-pas") {
            options.step = true;
        } else if (word == "--arret") {
            // Checked by the caller: a missing line is an empty stop.
            options.stops.push_back(i + 1 < argc ? argv[++i] : "");
        } else if (word.rfind("--arret=", 0) == 0) {
            options.stops.push_back(word.substr(std::strlen("--arret=")));
        } else if (word == "--horloge") {
            // Seconds since 1970, digits only: the clock every command then reads.
            std::string value = i + 1 < argc ? argv[i + 1] : "";
            if (read_clock_seconds(value, options.clock)) {
                options.clock_fixed = true;
                ++i;
            } else if (options.action != Action::refuse) {
                options.refused = value.empty() ? word : word + " " + value;
                options.action = Action::refuse;
            }
        } else if (word == "--sans-c") {
            options.refuse_c = true;
        } else if (word == "--fichiers-du-dossier") {
            options.folder_files_only = true;
        } else if (word == "--expliquer") {
            options.explain = Explain::on;
        } else if (word == "--sans-explications") {
            options.explain = Explain::off;
        } else if (word == "--lsp") {
            if (options.action == Action::run) options.action = Action::lsp;
        } else if (word == "--dap") {
            if (options.action == Action::run) options.action = Action::dap;
        } else if (word == "--stdio" && (options.action == Action::lsp || options.action == Action::dap)) {
            // Editors' clients add it to say the transport, which is the only one.
        } else if (word == "--aide") {
            if (options.action == Action::run) options.action = Action::aide;
            if (i + 1 < argc && argv[i + 1][0] != '-') options.aide_topic = argv[++i];
        } else if (word.rfind("--", 0) == 0) {
            // The first unknown option is the one reported, whatever else was asked.
            if (options.action != Action::refuse) options.refused = word;
            options.action = Action::refuse;
        } else {
            options.arguments.push_back(word);
        }
    }
    return options;
}
