/*
 * Turns the command line into an Options value and prints the usage text, both from one constexpr
 * table of rows. parse_options walks the words from left to right, looks each one up with
 * find_option and hands the row to apply, which sets fields and may move the index past a value.
 * When apply returns false, the word goes on to the later branches, where it is refused or kept as
 * a plain argument. A bad command line comes back as Action::refuse, with the words to blame in
 * refused. print_usage reads the same rows, so a new row with a help text appears there by itself.
 */
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/args.h"

namespace {

// The one list of the command line's words: --help prints it, the parser matches its
// names, and the manual (docs/kivo.1, through kivo-rows --options) is written from it.
// Rows without a --help text are for tools, or told elsewhere in --help.
constexpr OptionRow option_rows[] = {
    {.id = OptionId::help, .short_name = "-h", .name = "--help",
     .help = "affiche cette aide",
     .manual = "Affiche l'aide de la ligne de commande et quitte."},
    {.id = OptionId::version, .short_name = "-V", .name = "--version",
     .help = "affiche la version",
     .manual = "Affiche la version de Kivo et quitte."},
    {.id = OptionId::standard_input, .name = "-",
     .manual = "Lit le script sur l'entrée standard au lieu d'un fichier."},
    {.id = OptionId::no_color, .name = "--sans-couleur",
     .help = "n'écrit aucune séquence de couleur (de même si NO_COLOR n'est pas vide)",
     .manual = "N'affiche aucune couleur. La variable d'environnement NO_COLOR a le même effet quand elle n'est "
               "pas vide."},
    {.id = OptionId::fast, .name = "--rapide",
     .help = "saute toutes les pauses (la sortie reste la même)",
     .manual = "Saute les pauses (ki.delai, boucles, récits...) : le script s'exécute d'un trait."},
    {.id = OptionId::explain, .name = "--expliquer",
     .help = "explique chaque erreur sur la sortie d'erreur, même hors d'un terminal",
     .manual = "Après chaque erreur, et après chaque ligne qui contient un piège, écrit une courte explication sur "
               "la sortie d'erreur : « 💡 fichier.ki:3: prenom n'existe pas encore... », avec la ligne, le nom en "
               "cause et ce qu'il faut faire. C'est le cas par défaut quand la sortie d'erreur est un terminal ; "
               "l'option les écrit aussi dans un tube ou un journal. La sortie standard ne change pas."},
    {.id = OptionId::no_explanations, .name = "--sans-explications",
     .help = "n'écrit aucune explication, même dans un terminal",
     .manual = "N'écrit aucune explication, même dans un terminal."},
    {.id = OptionId::aide, .name = "--aide", .argument = "[commande]",
     .help = "liste les commandes, ou explique celle qui est nommée",
     .manual = "Sans argument, liste les familles de commandes et leurs commandes ; avec le nom d'une commande "
               "(par exemple ki.console), affiche sa fiche : syntaxe, arguments, explication, exemples et erreurs."},
    {.id = OptionId::trace, .name = "--trace",
     .help = "écrit chaque instruction exécutée et chaque variable changée\nsur l'erreur standard",
     .manual = "Écrit sur l'erreur standard chaque instruction avant qu'elle s'exécute, avec sa place (« + "
               "fichier:ligne: texte », et pour une fonction « + m.kim:2: kiv.nom › texte »), chaque ligne sautée "
               "par un bloc non exécuté (« - fichier:ligne: ... (bloc ignoré) ») et chaque variable créée ou "
               "changée (« x = '7' »). La sortie standard reste la même. Avec --trace=json, une ligne JSON par "
               "instruction exécutée, après elle : {\"file\", \"line\", \"text\", \"function\", \"stack\", "
               "\"skipping\", \"variables\"} (pour les outils et la page). Avec --trace=json-changements, les "
               "mêmes objets, mais « variables » n'y tient que les variables que l'instruction a créées ou "
               "changées (un objet {\"stop\":true,...} les tient toutes) : un outil a l'ensemble en les cumulant "
               "dans l'ordre."},
    {.id = OptionId::step, .name = "--pas-a-pas",
     .help = "au terminal : s'arrête avant chaque instruction (Entrée, v, c, q)",
     .manual = "Au terminal, s'arrête avant chaque instruction, la montre avec sa place (et les fonctions en "
               "cours) et attend une commande : Entrée l'exécute, v liste les variables (et le nombre qu'un calcul "
               "en lit), c continue jusqu'au prochain arrêt, q arrête le programme, aide liste les commandes. "
               "Refusé sans terminal (statut 2), sauf avec --trace=json : un outil reçoit alors un objet "
               "{\"stop\":true,...} avant chaque arrêt et répond par une ligne sur l'entrée standard (vide : "
               "exécuter, c : continuer, q : arrêter)."},
    {.id = OptionId::stop, .name = "--arret", .argument = "LIGNE", .other_form = "--arret fichier:LIGNE",
     .help = "au terminal : exécute jusqu'à cette ligne (ou m.kim:2), puis pas à pas",
     .manual = "Exécute jusqu'à cette ligne du script (ou d'un module : --arret m.kim:2), puis continue pas à pas. "
               "Peut être répété. Au terminal seulement, comme --pas-a-pas."},
    {.id = OptionId::clock, .name = "--horloge", .argument = "SECONDES",
     .help = "fixe l'horloge (secondes depuis 1970) : mêmes tirages à chaque fois",
     .manual = "Fixe l'horloge de l'interpréteur à ce nombre de secondes depuis le 1er janvier 1970 (par exemple "
               "1700000000) : les tirages au sort (ki.nombre.random, ki.random.txt...) sont alors les mêmes à "
               "chaque lancement. Sert à écrire la sortie attendue d'un exercice qui tire au sort."},
    {.id = OptionId::refuse_c, .name = "--sans-c",
     .help = "refuse ki.execute.c et ki.package.charge",
     .manual = "Refuse ki.execute.c et ki.package.charge : à leur place, une erreur explique que le code C ne "
               "s'exécute pas. C'est ainsi que kivo --exercice et kivo --corriger lancent les scripts, sauf avec "
               "--autoriser-c."},
    {.id = OptionId::check, .name = "--verifier", .argument = "fichier.ki...",
     .help = "vérifie des scripts sans les exécuter",
     .manual = "Vérifie les scripts (et les modules qu'ils chargent) sans rien exécuter, et signale les pièges : "
               "une autre commande qui s'exécute à la place de celle écrite, un nom inconnu, des parenthèses ou "
               "des guillemets oubliés, un calcul à plusieurs opérations, une variable ou une fonction jamais "
               "définie, un bloc mal ouvert ou fermé, un fichier introuvable. Une ligne par problème, sous la "
               "forme fichier:ligne:colonne ; statut 1 s'il y a une erreur."},
    {.id = OptionId::exercise, .name = "--exercice",
     .argument = "exercice.kex [script.ki] [--limite S] [--autoriser-c]",
     .help = "montre un exercice, ou vérifie un script avec ses tests",
     .manual = "Sans script, affiche le titre, la consigne, le code de départ, les fichiers fournis et un exemple "
               "de l'exercice. Avec un script, lance chacun de ses tests publics (section === test d'un fichier "
               ".kex, voir docs/exercices.md) dans un nouvel interpréteur, affiche ✓ NOM ou ✗ NOM avec la première "
               "ligne qui diffère (numéro, attendu : et obtenu : l'un sous l'autre, un ^ sous la différence), le "
               "bilan (2 tests réussis sur 3) et, après un échec, un indice de plus à chaque nouvel essai manqué "
               "(gardé dans $XDG_STATE_HOME/kivo/indices). Statut 0 si tous les tests passent, 1 sinon, 2 pour un "
               "fichier .kex mal formé (fichier.kex:LIGNE: message). Avec --json à la place du script, écrit "
               "l'exercice lu en un objet JSON (titre, consigne, depart, indices, fichiers, tests avec nom, "
               "entree, sortie, horloge), pour les outils et la page."},
    {.id = OptionId::exercise, .name = "--corriger",
     .argument = "exercice.kex CHEMIN... [--csv | --tableur] [--rapport classe.html]",
     .argument_more = "[--details] [--limite S] [--autoriser-c]",
     .help = "corrige une classe (scripts, rendus, dossiers, .zip), en parallèle",
     .manual = "Corrige les copies d'une classe, en parallèle sur tous les cœurs. Un CHEMIN est un script, un "
               "rendu de la page (« Rendre »), un dossier (fouillé à toute profondeur : un dossier par élève donne "
               "son nom) ou une archive .zip (l'export d'un ENT) ; un fichier *.ki.txt est pris et signalé, un "
               "fichier qui n'est pas un script est listé comme laissé de côté, un lien symbolique est signalé et "
               "rien n'est corrigé derrière lui, et un nom de fichier qui ressemble à une option (--csv.ki) est "
               "une copie (-- termine les options). Une ligne par copie (fichier, tests réussis, total, premier "
               "test échoué et sa raison) et la moyenne ; au terminal, ou avec --details, la vue de la classe : "
               "taux de réussite par test, premier échec le plus fréquent, premier échec de chaque copie avec la "
               "ligne qui diffère et l'explication, copies identiques, copies qui ne sont pas en UTF-8, rendus "
               "faits pour un autre exercice. Avec --csv, le tableau fichier,reussis,total,premier_echec,eleve, "
               "une colonne par test (1 ou 0) et remarques ; --tableur écrit le même pour un tableur français "
               "(UTF-8 avec BOM, séparateur ;). --rapport classe.html écrit le rapport complet en un seul fichier "
               "HTML, lisible hors ligne et imprimable. Les scripts ne sont pas de confiance : chaque test tourne "
               "dans un dossier temporaire vide et privé, supprimé ensuite, avec --rapide, 10 secondes au plus "
               "(--limite S pour changer), 1 Mo de sortie au plus, et sans code C (--autoriser-c le permet). Un "
               "script qui ne se termine pas, s'arrête brutalement ou n'est pas lisible donne une ligne en échec "
               "avec sa raison ; la correction continue. Les tests secrets (=== test NOM secret) sont lancés "
               "aussi. Statut 0 si toutes les copies réussissent tout, 1 sinon."},
    {.id = OptionId::exercise, .name = "--distribuer", .argument = "exercice.kex",
     .help = "écrit la copie des élèves, sans les tests secrets",
     .manual = "Écrit sur la sortie standard la copie de l'exercice à donner aux élèves (kivo --distribuer ex.kex "
               "> eleves/ex.kex) : la consigne, le code de départ, les indices, les fichiers et les tests publics, "
               "sans le commentaire du professeur ni l'entrée et la sortie des tests secrets, dont seul le nombre "
               "reste (section === secrets). kivo --exercice et la page lancent les tests publics et disent "
               "combien de tests secrets le professeur lancera."},
    {.id = OptionId::lsp, .name = "--lsp",
     .help = "serveur de langage pour les éditeurs (VS Code, Neovim...)",
     .manual = "Serveur de langage (Language Server Protocol) sur l'entrée et la sortie standard, pour les "
               "éditeurs : VS Code (l'extension de editors/vscode), Neovim, Kate, Helix, Emacs. Pendant la frappe, "
               "l'éditeur montre les pièges que signale --verifier, la fiche de --aide au survol d'une commande, "
               "la ligne où une variable a reçu sa valeur et le code d'une fonction kiv., complète les commandes, "
               "les fonctions et les variables, et va à la définition d'une fonction ou d'un module. Rien n'est "
               "exécuté. Statut 0 après la demande d'arrêt (shutdown) de l'éditeur, 1 sinon."},
    {.id = OptionId::dap, .name = "--dap",
     .help = "débogueur pour les éditeurs (Debug Adapter Protocol)",
     .manual = "Débogueur (Debug Adapter Protocol) sur l'entrée et la sortie standard, pour les éditeurs : VS Code "
               "(l'extension de editors/vscode), Neovim (nvim-dap). Le script demandé (launch : program, cwd, "
               "stopOnEntry, args --rapide ou --sans-couleur) s'exécute dans un processus à part ; il s'arrête aux "
               "points d'arrêt et pas à pas (next, stepIn dans une fonction kiv., stepOut, continue, pause), "
               "l'éditeur montre les appels en cours avec leurs fichiers et les variables avec leur valeur et le "
               "nombre qu'un calcul en lit. Ce qu'il affiche arrive dans la console de débogage ; une ligne tapée "
               "dans cette console pendant qu'il tourne va à son ki.input. Statut 0 après la demande disconnect de "
               "l'éditeur, 1 sinon."},

    // Documented with --trace.
    {.id = OptionId::trace_json, .name = "--trace=json"},
    {.id = OptionId::trace_json, .name = "--trace=json-changements"},
    // The grader's, for the scripts it runs.
    {.id = OptionId::folder_files_only, .name = "--fichiers-du-dossier"},
    // Editors' clients add it to say the transport, which is the only one.
    {.id = OptionId::stdio, .name = "--stdio"},
};

// Compares whole words: --arret=12 finds no row and is handled by parse_options itself, while
// --trace=json is found because it has its own row. The pointer leads into the static table, so it
// stays valid for the whole run.
const OptionRow* find_option(const std::string& word) {
    for (const OptionRow& row : option_rows) {
        // Only --help and --version have a short name. The null test has to come first, since
        // comparing a std::string with a null pointer is undefined behaviour.
        if (word == row.name || (row.short_name != nullptr && word == row.short_name)) return &row;
    }
    // A script name ends here just like an unknown option; the caller tells them apart by the
    // leading dashes.
    return nullptr;
}

// The help column starts after 20 characters; a longer form takes a line of its own.
void print_indented_lines(const char* text) {
    // A null text prints nothing, and the loop ends once line becomes null after the last piece.
    // An empty text still gives one line of padding, so callers pass null when nothing is left.
    for (const char* line = text; line != nullptr;) {
        const char* end = std::strchr(line, '\n');
        // The length is in bytes, as the precision of %.*s expects. Text is cut only at a newline,
        // so no accented UTF-8 letter is split in two.
        int length = end == nullptr ? static_cast<int>(std::strlen(line)) : static_cast<int>(end - line);
        // The empty string in a field of 20 writes the indentation; the precision stops the output
        // before the newline, because the piece has no terminator of its own.
        std::printf("%20s%.*s\n", "", length, line);
        line = end == nullptr ? nullptr : end + 1;
    }
}

}  // namespace

// Rows come in the order print_usage shows them. Some, such as --stdio, have neither help nor
// manual text, so whoever walks the span must expect those to be absent.
std::span<const OptionRow> option_table() { return option_rows; }

// Gives "-h, --help" for a row with a short name and "--horloge SECONDES" for one with an
// argument. argument_more is left out on purpose of layout: print_usage puts it on a separate
// line.
std::string option_form(const OptionRow& row) {
    std::string form = row.short_name == nullptr ? "" : std::string(row.short_name) + ", ";
    form += row.name;
    if (row.argument != nullptr) form += std::string(" ") + row.argument;
    return form;
}

// Puts the whole syntax on one line, so --arret becomes "--arret LIGNE, --arret fichier:LIGNE".
std::string manual_form(const OptionRow& row) {
    std::string form = option_form(row);
    // These arguments continue the first form, so they must be added before the comma that
    // introduces the other one.
    if (row.argument_more != nullptr) form += std::string(" ") + row.argument_more;
    if (row.other_form != nullptr) form += std::string(", ") + row.other_form;
    return form;
}

void print_usage() {
    // The "-" row has no help text because the modes listed here already describe it. fputs takes
    // the text literally, so a percent sign would need no doubling.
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
        // Leaves out "-", both --trace=json forms, --fichiers-du-dossier and --stdio.
        if (row.help == nullptr) continue;
        std::string form = option_form(row);
        const char* help = row.help;
        // Two spaces and a field of 18 bring the help to column 20, so a form of at most 17 bytes
        // keeps a space before it. "--aide [commande]" is exactly 17 and shares its line with the
        // help; "--horloge SECONDES" is 18 and does not.
        if (form.size() <= 17) {
            const char* end = std::strchr(help, '\n');
            int length = end == nullptr ? static_cast<int>(std::strlen(help)) : static_cast<int>(end - help);
            // The field width counts bytes, not letters. The forms that reach this line are plain
            // ASCII, which is what keeps the column straight.
            std::printf("  %-18s%.*s\n", form.c_str(), length, help);
            // Moves to what follows the first newline, or to null when the help had one line. For
            // --trace, "sur l'erreur standard" is the part left to print.
            help = end == nullptr ? nullptr : end + 1;
        } else {
            std::printf("  %s\n", form.c_str());
            // Only --corriger has a second group of arguments. The short branch does not look at
            // argument_more, so a row that uses it needs a form longer than 17 bytes.
            if (row.argument_more != nullptr) print_indented_lines(row.argument_more);
        }
        // After a long form, help still points at its beginning and is printed whole; after a
        // short one, only the remaining lines are.
        if (help != nullptr) print_indented_lines(help);
    }
    // The history path is written by hand here and built by default_history_path in
    // src/app/history.cpp: change both together.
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
    // The choice goes by the row's id, so -h and --help act alike. Options that select a mode
    // change the action only while it is still run: the first mode wins, as in "--version --help",
    // which keeps Action::version, and a refusal is not undone by a later mode.
    switch (row.id) {
        case OptionId::help:
            if (options.action == Action::run) options.action = Action::help;
            return true;
        case OptionId::version:
            if (options.action == Action::run) options.action = Action::version;
            return true;
        case OptionId::no_color:
            // Only adds to what NO_COLOR decided in parse_options; no option turns colours back
            // on.
            options.no_color = true;
            return true;
        case OptionId::fast:
            options.fast = true;
            return true;
        case OptionId::trace:
            options.trace = true;
            return true;
        case OptionId::trace_json:
            // The JSON forms switch the trace on themselves, so --trace is not needed beside them.
            options.trace = true;
            options.trace_json = true;
            // Two rows share this id, and the name tells them apart. The value is assigned each
            // time, so the last form given decides: "--trace=json-changements --trace=json" ends
            // with false.
            options.trace_json_changes = std::strcmp(row.name, "--trace=json-changements") == 0;
            return true;
        case OptionId::step:
            options.step = true;
            return true;
        // Takes the next word as it stands, even one that starts with a dash. With "--arret 12
        // script.ki", "12" is stored and the loop resumes at script.ki. Repeated stops add up in
        // the order given.
        case OptionId::stop:
            // Checked by the caller: a missing line is an empty stop.
            options.stops.push_back(i + 1 < argc ? argv[++i] : "");
            return true;
        // The braces are required: without them the later case labels would jump over the
        // initialisation of value, which C++ does not allow.
        case OptionId::clock: {
            // Seconds since 1970, digits only: the clock every command then reads.
            std::string value = i + 1 < argc ? argv[i + 1] : "";
            // The value is tried before it is consumed, and the index moves only when it is
            // accepted. "--horloge 1700000000 script.ki" resumes at script.ki, while in "--horloge
            // demain script.ki" the loop still reads demain as a word of its own.
            if (read_clock_seconds(value, options.clock)) {
                options.clock_fixed = true;
                ++i;
            } else if (options.action != Action::refuse) {
                // Names the option alone when the value is missing or empty, otherwise both, as in
                // "--horloge demain". The test above keeps an earlier refusal in place.
                options.refused = value.empty() ? std::string(row.name) : std::string(row.name) + " " + value;
                options.action = Action::refuse;
            }
            // True even for a bad value: the option itself is known, and its refusal is already
            // recorded.
            return true;
        }
        case OptionId::refuse_c:
            options.refuse_c = true;
            return true;
        case OptionId::folder_files_only:
            options.folder_files_only = true;
            return true;
        case OptionId::explain:
            // --expliquer and --sans-explications write the same field, so the last one given
            // wins.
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
            // Depends on the order of the words: "--lsp --stdio" is accepted, but in "--stdio
            // --lsp" no such mode is set yet and --stdio is refused as unknown.
            return options.action == Action::lsp || options.action == Action::dap;
        case OptionId::aide:
            if (options.action == Action::run) options.action = Action::aide;
            // The topic is optional: "--aide ki.console" consumes both words, while "--aide
            // --rapide" leaves the second to be read as an option. It is taken even when an
            // earlier mode won, so it does not end up among the arguments.
            if (i + 1 < argc && argv[i + 1][0] != '-') options.aide_topic = argv[++i];
            return true;
        // These rows serve the help and the manual. Met here, "--verifier" goes on to the
        // unknown-option branch of parse_options and is refused.
        case OptionId::check:
        case OptionId::exercise:
            // Modes of their own, told apart before only as the first word.
            return false;
        case OptionId::standard_input:
            // False is no refusal for this one: "-" does not start with two dashes, so
            // parse_options keeps it among the arguments.
            return false;
    }
    // Reached only by an id without a case above. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point out the gap.
    return false;
}

}  // namespace

// The caller must look at action before using the rest: after a refusal the remaining words are
// still read and their fields still set.
Options parse_options(int argc, const char* const argv[], const char* no_color_variable) {
    Options options;
    // A null or empty value leaves colours alone; any other, even "0", turns them off.
    options.no_color = no_color_variable != nullptr && no_color_variable[0] != '\0';
    bool options_ended = false;
    // Starts at 1 to skip the program's name. The order of the tests counts: "--" and "--arret="
    // must come before the general test for two dashes, which would refuse them. apply may also
    // advance i to consume a value.
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (options_ended) {
            // Once "--" has been met, even "--help" or a second "--" is a plain argument, so a
            // file whose name looks like an option can still be given.
            options.arguments.push_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else if (const OptionRow* row = find_option(word); row != nullptr && apply(*row, options, argc, argv, i)) {
        } else if (word.rfind("--arret=", 0) == 0) {
            // "--arret=m.kim:2" stores "m.kim:2". With nothing after the equals sign an empty stop
            // is stored, the same result as --arret given as the last word.
            options.stops.push_back(word.substr(std::strlen("--arret=")));
        } else if (word.rfind("--", 0) == 0) {
            // The first unknown option is the one reported, whatever else was asked.
            if (options.action != Action::refuse) options.refused = word;
            // Replaces a mode already chosen: "--help --bidon" ends as a refusal with "--bidon" in
            // refused.
            options.action = Action::refuse;
        } else {
            // Receives script names, "-" and single-dash words that have no row, such as "-x".
            // Their number is not checked here.
            options.arguments.push_back(word);
        }
    }
    return options;
}
