// Kivo: program entry, the prompt loop and the script reader.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/completion.h"
#include "app/explain.h"
#include "app/missing_script.h"
#include "app/hints.h"
#include "app/options.h"
#include "app/prompt.h"
#include "app/trace.h"
#include "base/args.h"
#include "base/escapes.h"
#include "base/files.h"
#include "base/input.h"
#include "base/platform.h"
#include "base/platform_state.h"
#include "base/version.h"
#include "check/checker.h"
#include "exercise/exercise.h"
#include "help/help.h"
#include "interp/dispatcher.h"
#include "interp/hooks.h"
#include "dap/adapter.h"
#include "lsp/server.h"
#include "native/packages.h"
#include "native/private_dir.h"
#include "rules/line.h"
#include "rules/names.h"

namespace {

// The feature lines of the banner, between its headline and its motto.
const char* const banner_features[] = {
    "🤖 Chatbots: ki.create.robot (créez vos assistants IA!)",
    "🔄 Boucles: ki.for, ki.while, ki.loop (contrôle de flux complet!)",
    "🎨 Palettes: ki.palette (dessins colorés personnalisés!)",
    "🎮 Jeux: ki.owngame (créateur de jeux interactifs!)",
    "💬 Console: ki.modifie.console (modifications dynamiques!)",
    "📋 Menus: ki.interactive (interfaces utilisateur ASCII!)",
    "🎒 Inventaire: ki.inventaire (système de gestion d'objets!)",
    "📖 Histoires: ki.histoire.recit, ki.histoire.end (conteur magique!)",
    "🐾 Animaux: ki.own.pet, ki.nombre.pet (créatures personnalisées!)",
    "⚡ Titans: ki.own.titan, ki.nombre.titan (épopées légendaires!)",
    "🧮 Maths avancées: médiane, moyenne, cube, carré, racine, degrés",
    "📐 Théorèmes: Pythagore (ki.pytha), Thalès (ki.thales)",
    "🎵 Musique: ki.rythme.convertir, ki.renvoie.gamme, ki.obtenir.gamme",
    "🗄️ Bases de données: ki.db, ki.send.db, ki.supp.db, ki.util.db",
    "⚡ Code C intégré: ki.execute.c (exécutez du C directement!)",
    "🌌 Simulations: Robot, Quantique, Univers, Atomes, Voyage temporel",
    "🧚♀️ Contes: Fées, Vampires, Sirènes, Monstres",
    "📚 Exercices BAC: Gestion, Math, Histoire, Management (STMG/Général)",
    "🎮 Mini-jeux: Quizz, Dés, Puissance4, Pendu, Memory, Snake, TicTac et plus!",
    "📦 Packages C améliorés: Plus simples à créer et charger!",
};

void print_banner() {
    std::printf("🌸 === Interpréteur Kivo v%s - L'IMAGINATION SANS LIMITES === 🌸\n", KIVO_VERSION);
    std::printf("🆕 NOUVELLES FONCTIONNALITÉS v%s:\n", KIVO_VERSION);
    for (const char* text : banner_features) std::printf("%s\n", text);
    std::printf("🚀 Kivo v%s - OÙ L'IMAGINATION DEVIENT RÉALITÉ! 🚀\n", KIVO_VERSION);
    std::printf("Mode interactif - Tapez 'exit' pour quitter\n\n");
}

bool has_kivo_extension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && std::strcmp(dot, ".ki") == 0;
}

// Runs the lines `next` gives until it gives none. Apart from the functions that catch
// RunEnded: the browser build pays for catching in those (a call through JavaScript for
// each call they make), so the statements are run from here.
template <typename NextLine>
[[gnu::noinline]] void run_lines(State& state, Origin& origin, NextLine next) {
    while (char* line = next()) {
        ++origin.place.line;
        if (origin.place.line == 1) line += byte_order_mark_length(line);
        // interpret_line trims, passes over comments and refuses overlong lines.
        interpret_line(state, line);
    }
}

// False when the script could not be opened (a directory, a FIFO or a device counts
// as unopenable: none of them is a script, and a FIFO would block).
// Not inlined: the browser build catches RunEnded only in functions it names.
[[gnu::noinline]] bool execute_kivo_file(State& state, const char* filename, const Explanations& explanations) {
    bool not_regular = false;
    std::FILE* file = open_regular_file(filename, &not_regular);
    if (file == nullptr) {
        int error = not_regular ? 0 : errno;
        kivo_error("Impossible d'ouvrir le fichier");
        explanations.say(nullptr, missing_script_note(filename, error));
        return false;
    }
    // Read straight from its descriptor, a block at a time: nothing else reads the file.
    FileLineReader reader(file);
    Origin origin{{filename, 0}};
    state.origin = &origin;
    try {
        run_lines(state, origin, [&reader] { return reader.next(); });
        explanations.end_of_script();
    } catch (const RunEnded&) {
        // q typed while stepping: the end of the script, reached early.
    }
    state.origin = nullptr;
    std::fclose(file);
    return true;
}

// kivo -: the script comes on standard input, which ki.input reads too, so it is
// read a line at a time and never ahead.
[[gnu::noinline]] void execute_kivo_stdin(State& state, const Explanations& explanations) {
    std::string line;
    Origin origin{{STDIN_FILE_NAME, 0}};
    state.origin = &origin;
    try {
        run_lines(state, origin, [&line]() -> char* { return read_line(line) ? line.data() : nullptr; });
        explanations.end_of_script();
    } catch (const RunEnded&) {
    }
    state.origin = nullptr;
}

// What Tab may offer: the table's names, the callable kiv. names, the variables.
CompletionNames completion_names(const State& state) {
    CompletionNames names;
    for (const Command& command : state.commands) {
        if (!is_catch_all(command)) names.commands.emplace_back(command.name);
    }
    for (const KivoFunction& function : state.functions) names.callables.emplace_back(function.name);
    for (const KivoPackage& package : state.packages) {
        for (int i = 0; i < package.function_count; ++i) {
            std::string name = package.function_names[i];
            // Called with dots: kiv.package.bonjour runs kiv_package_bonjour.
            if (name.rfind(PACKAGE_FUNCTION_PREFIX, 0) == 0) {
                names.callables.push_back(std::string(PACKAGE_CALL_PREFIX) + name.substr(PACKAGE_FUNCTION_PREFIX.size()));
            }
        }
    }
    for (const Variable& variable : state.variables) names.variables.emplace_back(variable.name);
    return names;
}

// A word from the command line as it may be shown on a terminal: control characters
// (C0, DEL and, in UTF-8, C1) become '?', so an argument cannot drive the terminal.
std::string shown_word(const std::string& word) {
    std::string shown;
    for (std::size_t i = 0; i < word.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(word[i]);
        unsigned char next = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += '?';
            ++i;
        } else {
            shown += byte < 0x20 || byte == 0x7F ? '?' : word[i];
        }
    }
    return shown;
}

// How a run ends: 1 when its output could not be written or its input not read, and
// with --trace when the trace could not be (standard error full): no one can be told
// there, and a tool reading the trace must not take a cut one for the whole run.
int run_status(bool traced) {
    bool written = output_written();
    bool read = input_read();
    bool trace_written = !traced || std::ferror(stderr) == 0;
    return written && read && trace_written ? 0 : 1;
}

// --help, --version and --aide end as a script run does: what could not be written
// is reported, with status 1.
int written_or_failed(int status) {
    return output_written() ? status : 1;
}

// kivo --aide [commande]: the index, one command's entry, or the entries whose words
// say what the learner wants to do (kivo --aide afficher). `help_command` is how the
// place asks for an entry: "kivo --aide" in a shell, "aide" at the prompt.
int run_aide(const State& state, const std::string& topic, const char* help_command = "kivo --aide") {
    if (topic.empty()) {
        print_help_index();
        return written_or_failed(0);
    }
    if (print_help_entry(topic.c_str())) return written_or_failed(0);
    if (print_help_search(stdout, shown_word(topic), help_command)) return written_or_failed(0);
    std::vector<std::string> near = nearest_commands(state, topic);
    std::string guess = near.empty() ? "" : " Vouliez-vous dire " + said_with_or(near) + " ?";
    kivo_notice("aucune commande « %s ».%s La liste : %s", shown_word(topic).c_str(), guess.c_str(), help_command);
    return 1;
}

// After Ctrl-C at a terminal: one mark, as the terminal itself may have echoed it.
void report_interrupted_statement(State& state) {
    flush_output();
    std::fputs(terminal_shows_ctrl_c() ? "\n" : "^C\n", stdout);
    std::printf("⏹️ Instruction interrompue : variables, fonctions, bases et packages sont gardés.\n");
    flush_output();
    // Whatever was running is abandoned, so no call is in progress any more.
    state.call_depth = 0;
    state.calls_aborted = false;
}

// `terminal`: standard input and output are both one, so lines are edited and
// Ctrl-C stops only the statement.
// `explanations` follows the blocks for the continuation prompt too.
void run_prompt(State& state, bool terminal, const Explanations& explanations) {
    prompt_open(terminal, [&state] { return completion_names(state); });
    print_banner();
    if (terminal) {
        explanations.say(nullptr, std::string(prompt_edits() ? "Tab complète les noms, " : "") +
                                      "aide affiche l'aide, exit quitte.");
    }
    std::string line;
    // Every line typed counts, as the lines of a script do.
    Origin origin{{PROMPT_FILE_NAME, 0}};
    state.origin = &origin;
    while (true) {
        // The prompt is standard output: it changes only at a terminal.
        PromptRead read = prompt_read(terminal && explanations.block_open() ? "kivo...> " : "kivo> ", line);
        if (read == PromptRead::interrupted) continue;
        if (read == PromptRead::end) break;
        prompt_save(line);
        ++origin.place.line;
        if (std::strcmp(line.c_str(), "exit") == 0) {
            std::printf("🌸 Au revoir! Merci d'avoir utilisé Kivo! 💖\n");
            break;
        }
        if (line.empty()) continue;
        std::string topic;
        // "aide" is no statement (it only reports an error): at a terminal it shows the help.
        if (terminal && asks_for_help(line, topic)) {
            run_aide(state, topic, "aide");
            continue;
        }
        try {
            interpret_line(state, line.data());
            // Ctrl-C after the statement's last pause or read: it ended all the same, but
            // the key must not stop the next statement.
            if (take_ctrl_c()) report_interrupted_statement(state);
        } catch (const Interrupted&) {
            report_interrupted_statement(state);
        }
    }
    state.origin = nullptr;
    prompt_close();
    cleanup_packages(state);
}

}  // namespace

int main(int argc, char** argv) {
    guard_standard_streams();
    if (int mode = exercise_mode_index(argc, argv)) return run_exercise_mode(argc, argv, mode);
    // kivo --verifier takes every word after it as a script to check.
    bool checking = argc >= 2 && std::strcmp(argv[1], "--verifier") == 0;
    Options options = parse_options(checking ? 1 : argc, argv, std::getenv("NO_COLOR"));
    switch (options.action) {
        case Action::help:
            print_usage();
            return written_or_failed(0);
        case Action::version:
            std::printf("Kivo %s\n", KIVO_VERSION);
            return written_or_failed(0);
        case Action::aide: {
            auto aide_state = std::make_unique<State>();
            install_kivo_commands(*aide_state);
            return run_aide(*aide_state, options.aide_topic);
        }
        case Action::refuse:
            kivo_notice("option inconnue « %s »", shown_word(options.refused).c_str());
            std::fputs("Essayez « kivo --help » pour la liste des options.\n", stderr);
            return 2;
        case Action::run:
        case Action::lsp:
        case Action::dap:
            break;
    }
    if (options.no_color) set_escapes_enabled(false);
    if (options.fast) skip_pauses(true);
    if (options.clock_fixed) fix_clock(options.clock);

    // --trace, --pas-a-pas and --arret watch the run through the dispatcher's hooks.
    WatchSettings watch;
    watch.trace = options.trace;
    watch.json = options.trace_json;
    watch.json_changes = options.trace_json_changes;
    watch.step = options.step;
    watch.highlight = !options.no_color;
    for (const std::string& text : options.stops) {
        Breakpoint stop;
        if (!parse_breakpoint(text, stop)) {
            kivo_notice("--arret attend un numéro de ligne (--arret 12) ou un fichier et une ligne "
                        "(--arret m.kim:2), pas « %s »",
                        shown_word(text).c_str());
            return 2;
        }
        watch.stops.push_back(stop);
    }
    const bool stepping = watch.step || !watch.stops.empty();
    if (stepping && !checking) {
        // With --trace=json a tool answers the stops, so no terminal is needed.
        if (!watch.json && (isatty(STDIN_FILENO) == 0 || isatty(STDERR_FILENO) == 0)) {
            kivo_notice("--pas-a-pas et --arret lisent vos commandes au clavier : il leur faut un terminal "
                        "(sans terminal, --trace montre le déroulement)");
            return 2;
        }
        if (options.arguments.size() != 1 || options.arguments[0] == "-") {
            kivo_notice("--pas-a-pas et --arret suivent un script : kivo --pas-a-pas script.ki");
            return 2;
        }
    }

    reseed_random();
    // About a megabyte of tables: on the heap, not in the binary's zero-initialised data.
    auto state = std::make_unique<State>();
    install_kivo_commands(*state);
    std::vector<Command> graded_table;
    if (options.refuse_c) refuse_native_code(*state, graded_table);
    state->folder_files_only = options.folder_files_only;
    if (checking) return run_checker(*state, argc - 2, argv + 2);
    if (options.action == Action::lsp) return lsp::run_language_server(*state);
    if (options.action == Action::dap) {
        // The adapter runs each launch in a child process, as `kivo script.ki` would.
        return dap::run_debug_adapter(*state, [](State& child, const char* path, StatementHooks& observer) {
            prepare_input();
            add_exit_cleanup(remove_private_dirs);
            catch_interrupts();
            child.hooks = &observer;
            Explanations none(false, false);
            if (!has_kivo_extension(path)) {
                kivo_error("Le fichier doit avoir l'extension .ki");
                return 1;
            }
            if (!execute_kivo_file(child, path, none)) return 1;
            return run_status(false);
        });
    }
    prepare_input();
    add_exit_cleanup(remove_private_dirs);
    const bool prompt_mode = options.arguments.size() != 1;
    const bool terminal = prompt_mode && isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
    // --trace=json gives standard error to a tool, one JSON object a line: explanations
    // there only when asked for by name.
    const bool speak = options.explain == Explain::on ||
                       (options.explain == Explain::automatic && !watch.json && isatty(STDERR_FILENO) != 0);
    // The observers of the run, in one chain.
    HookChain hooks;
    const char* script_name = options.arguments.size() == 1
                                  ? (options.arguments[0] == "-" ? STDIN_FILE_NAME : options.arguments[0].c_str())
                                  : PROMPT_FILE_NAME;
    Watcher watcher(watch, script_name);
    if (watch.trace || stepping) hooks.add(&watcher);
    Explanations explanations(speak, prompt_mode);
    // "aide ki.if" at a terminal's prompt, the page's own help in the browser.
    explanations.help_at(terminal ? HelpPlace::prompt : host_is_page() ? HelpPlace::page : HelpPlace::terminal);
    if (speak || terminal) hooks.add(&explanations);
    if (hooks.size() > 0) state->hooks = &hooks;
    if (options.arguments.size() == 1) {
        const char* path = options.arguments[0].c_str();
        catch_interrupts();
        if (std::strcmp(path, "-") == 0) {
            execute_kivo_stdin(*state, explanations);
            return run_status(watch.trace || watch.json);
        }
        if (!has_kivo_extension(path)) {
            kivo_error("Le fichier doit avoir l'extension .ki");
            // `kivo -v` typed for a version or a verbose mode: the way to the options.
            if (explanations.speaks()) {
                flush_output();
                kivo_notice("« %s » n'est ni un script .ki ni une option. Les options : kivo --help",
                            shown_word(options.arguments[0]).c_str());
            }
            return 1;
        }
        if (!execute_kivo_file(*state, path, explanations)) return 1;
        return run_status(watch.trace || watch.json);
    }
    if (options.arguments.size() > 1) {
        explanations.say(nullptr, "kivo exécute un seul script à la fois : avec " + std::to_string(options.arguments.size()) +
                                      " fichiers, aucun n'est exécuté et l'invite s'ouvre (kivo " + options.arguments[0] +
                                      " pour exécuter le premier)");
    }
    catch_interrupts();
    // At a prompt on a terminal, Ctrl-C stops the statement and the session goes on.
    if (terminal) stop_statements_on_ctrl_c();
    // The libraries an interrupted prompt session still has to delete.
    prompt_at_exit([prompt_state = state.get()] { cleanup_packages(*prompt_state); });
    run_prompt(*state, terminal, explanations);
    // Cleaned up already; the state goes before the clean-ups that exit() runs.
    prompt_at_exit(nullptr);
    return run_status(watch.trace || watch.json);
}
