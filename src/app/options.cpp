#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/args.h"

namespace {

// The one list of options: --help prints it, the parser matches its names, and a unit
// test holds docs/options.txt (the manual's source) to the same names. Rows without a
// help text are for tools and stay out of --help and the manual.
constexpr OptionRow option_rows[] = {
    {OptionId::help, "-h", "--help", nullptr, nullptr, "affiche cette aide"},
    {OptionId::version, "-V", "--version", nullptr, nullptr, "affiche la version"},
    {OptionId::no_color, nullptr, "--sans-couleur", nullptr, nullptr,
     "n'écrit aucune séquence de couleur (de même si NO_COLOR n'est pas vide)"},
    {OptionId::fast, nullptr, "--rapide", nullptr, nullptr, "saute toutes les pauses (la sortie reste la même)"},
    {OptionId::explain, nullptr, "--expliquer", nullptr, nullptr,
     "explique chaque erreur sur la sortie d'erreur, même hors d'un terminal"},
    {OptionId::no_explanations, nullptr, "--sans-explications", nullptr, nullptr,
     "n'écrit aucune explication, même dans un terminal"},
    {OptionId::aide, nullptr, "--aide", "[commande]", nullptr, "liste les commandes, ou explique celle qui est nommée"},
    {OptionId::trace, nullptr, "--trace", nullptr, nullptr,
     "écrit chaque instruction exécutée et chaque variable changée\nsur l'erreur standard"},
    {OptionId::step, nullptr, "--pas-a-pas", nullptr, nullptr,
     "au terminal : s'arrête avant chaque instruction (Entrée, v, c, q)"},
    {OptionId::stop, nullptr, "--arret", "LIGNE", nullptr,
     "au terminal : exécute jusqu'à cette ligne (ou m.kim:2), puis pas à pas"},
    {OptionId::clock, nullptr, "--horloge", "SECONDES", nullptr,
     "fixe l'horloge (secondes depuis 1970) : mêmes tirages à chaque fois"},
    {OptionId::refuse_c, nullptr, "--sans-c", nullptr, nullptr, "refuse ki.execute.c et ki.package.charge"},
    {OptionId::check, nullptr, "--verifier", "fichier.ki...", nullptr, "vérifie des scripts sans les exécuter"},
    {OptionId::exercise, nullptr, "--exercice", "exercice.kex [script.ki] [--limite S] [--autoriser-c]", nullptr,
     "montre un exercice, ou vérifie un script avec ses tests"},
    {OptionId::exercise, nullptr, "--corriger", "exercice.kex CHEMIN... [--csv | --tableur] [--rapport classe.html]",
     "[--details] [--limite S] [--autoriser-c]",
     "corrige une classe (scripts, rendus, dossiers, .zip), en parallèle"},
    {OptionId::exercise, nullptr, "--distribuer", "exercice.kex", nullptr,
     "écrit la copie des élèves, sans les tests secrets"},
    {OptionId::lsp, nullptr, "--lsp", nullptr, nullptr, "serveur de langage pour les éditeurs (VS Code, Neovim...)"},
    {OptionId::dap, nullptr, "--dap", nullptr, nullptr, "débogueur pour les éditeurs (Debug Adapter Protocol)"},
    // Documented with --trace.
    {OptionId::trace_json, nullptr, "--trace=json", nullptr, nullptr, nullptr},
    {OptionId::trace_json, nullptr, "--trace=json-changements", nullptr, nullptr, nullptr},
    // The grader's, for the scripts it runs.
    {OptionId::folder_files_only, nullptr, "--fichiers-du-dossier", nullptr, nullptr, nullptr},
    // Editors' clients add it to say the transport, which is the only one.
    {OptionId::stdio, nullptr, "--stdio", nullptr, nullptr, nullptr},
};

const OptionRow* find_option(const std::string& word) {
    for (const OptionRow& row : option_rows) {
        if (word == row.name || (row.short_name != nullptr && word == row.short_name)) return &row;
    }
    return nullptr;
}

// The help column starts after 20 characters; a longer form takes a line of its own.
void print_indented_lines(const char* text) {
    for (const char* line = text; line != nullptr;) {
        const char* end = std::strchr(line, '\n');
        int length = end == nullptr ? static_cast<int>(std::strlen(line)) : static_cast<int>(end - line);
        std::printf("%20s%.*s\n", "", length, line);
        line = end == nullptr ? nullptr : end + 1;
    }
}

}  // namespace

std::span<const OptionRow> option_table() { return option_rows; }

std::string option_form(const OptionRow& row) {
    std::string form = row.short_name == nullptr ? "" : std::string(row.short_name) + ", ";
    form += row.name;
    if (row.argument != nullptr) form += std::string(" ") + row.argument;
    return form;
}

void print_usage() {
    std::fputs(
        "Utilisation : kivo [options] [script.ki]\n"
        "              kivo [options] -\n"
        "\n"
        "Kivo exécute un petit langage de programmation en français (ki.console('Bonjour')).\n"
        "\n"
        "Modes :\n"
        "  kivo              mode interactif : l'invite « kivo> » exécute chaque ligne tapée,\n"
        "                    « exit » ou Ctrl-D pour quitter\n"
        "  kivo script.ki    mode fichier : exécute le script du début à la fin, puis s'arrête\n"
        "  kivo -            mode fichier : exécute le script lu sur l'entrée standard\n"
        "\n"
        "Options :\n",
        stdout);
    for (const OptionRow& row : option_rows) {
        if (row.help == nullptr) continue;
        std::string form = option_form(row);
        const char* help = row.help;
        if (form.size() <= 17) {
            const char* end = std::strchr(help, '\n');
            int length = end == nullptr ? static_cast<int>(std::strlen(help)) : static_cast<int>(end - help);
            std::printf("  %-18s%.*s\n", form.c_str(), length, help);
            help = end == nullptr ? nullptr : end + 1;
        } else {
            std::printf("  %s\n", form.c_str());
            if (row.argument_more != nullptr) print_indented_lines(row.argument_more);
        }
        if (help != nullptr) print_indented_lines(help);
    }
    std::fputs(
        "\n"
        "À l'invite d'un terminal : flèches et Ctrl-A/E/K/U/W pour éditer, Haut/Bas et Ctrl-R\n"
        "pour l'historique (~/.kivo_history), Tab pour compléter un nom, Ctrl-C pour\n"
        "interrompre une instruction sans rien perdre.\n"
        "\n"
        "Référence du langage : kivo --aide, le manuel (man kivo) et docs/reference.md.\n",
        stdout);
}

namespace {

// Applies one option found in the table; false when it is refused here as unknown.
bool apply(const OptionRow& row, Options& options, int argc, const char* const argv[], int& i) {
    switch (row.id) {
        case OptionId::help:
            if (options.action == Action::run) options.action = Action::help;
            return true;
        case OptionId::version:
            if (options.action == Action::run) options.action = Action::version;
            return true;
        case OptionId::no_color:
            options.no_color = true;
            return true;
        case OptionId::fast:
            options.fast = true;
            return true;
        case OptionId::trace:
            options.trace = true;
            return true;
        case OptionId::trace_json:
            options.trace = true;
            options.trace_json = true;
            options.trace_json_changes = std::strcmp(row.name, "--trace=json-changements") == 0;
            return true;
        case OptionId::step:
            options.step = true;
            return true;
        case OptionId::stop:
            // Checked by the caller: a missing line is an empty stop.
            options.stops.push_back(i + 1 < argc ? argv[++i] : "");
            return true;
        case OptionId::clock: {
            // Seconds since 1970, digits only: the clock every command then reads.
            std::string value = i + 1 < argc ? argv[i + 1] : "";
            if (read_clock_seconds(value, options.clock)) {
                options.clock_fixed = true;
                ++i;
            } else if (options.action != Action::refuse) {
                options.refused = value.empty() ? std::string(row.name) : std::string(row.name) + " " + value;
                options.action = Action::refuse;
            }
            return true;
        }
        case OptionId::refuse_c:
            options.refuse_c = true;
            return true;
        case OptionId::folder_files_only:
            options.folder_files_only = true;
            return true;
        case OptionId::explain:
            options.explain = Explain::on;
            return true;
        case OptionId::no_explanations:
            options.explain = Explain::off;
            return true;
        case OptionId::lsp:
            if (options.action == Action::run) options.action = Action::lsp;
            return true;
        case OptionId::dap:
            if (options.action == Action::run) options.action = Action::dap;
            return true;
        case OptionId::stdio:
            return options.action == Action::lsp || options.action == Action::dap;
        case OptionId::aide:
            if (options.action == Action::run) options.action = Action::aide;
            if (i + 1 < argc && argv[i + 1][0] != '-') options.aide_topic = argv[++i];
            return true;
        case OptionId::check:
        case OptionId::exercise:
            // Modes of their own, told apart before only as the first word.
            return false;
    }
    return false;
}

}  // namespace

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
        } else if (const OptionRow* row = find_option(word); row != nullptr && apply(*row, options, argc, argv, i)) {
        } else if (word.rfind("--arret=", 0) == 0) {
            options.stops.push_back(word.substr(std::strlen("--arret=")));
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
