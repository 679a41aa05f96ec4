#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.h"
#include "help/help.h"
#include "interp/command_index.h"
#include "test_state.h"

namespace {

struct ExtraFile {
    const char* name;
    const char* text;
};

// Writes the script (and any module or C file it names) into a fresh directory and
// checks it from there, since the paths it names are relative to the working directory.
std::vector<std::string> check_script(const std::string& script, std::vector<ExtraFile> extra, bool& has_error) {
    char pattern[] = "/tmp/kivo_check_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) return {"mkdtemp failed"};
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ofstream("s.ki") << script;
    for (const ExtraFile& file : extra) std::ofstream(file.name) << file.text;
    auto state = fresh_state();
    has_error = false;
    std::vector<std::string> lines = check_file(*state, "s.ki", has_error);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
    return lines;
}

// One trap per script: the expected line starts with its place, its severity and the
// opening words of its message.
TEST(Checker, EachTrapIsReportedAtItsPlace) {
    struct Case {
        std::string script;
        const char* finding;
        std::vector<ExtraFile> extra = {};
    } cases[] = {
        // Another command's name inside the line wins, and the checker says which.
        {"ki.variable t = 'ki.db est cool'\n", "s.ki:1:18: erreur: c'est ki.db qui s'exécute, pas ki.variable"},
        {"ki.fonction(kiv.salut, 'ki.console('Salut')')\n", "s.ki:1:25: erreur: c'est ki.console qui s'exécute, pas ki.fonction"},
        {"ki.consol('x')\n", "s.ki:1:1: erreur: commande inconnue ki.consol; noms proches: ki.console"},
        // The prompt's hint offers the same name (one policy, rules/names.h).
        {"ki.tuctocx\n", "s.ki:1:1: erreur: commande inconnue ki.tuctocx; noms proches: ki.tictac"},
        {"ki.consoles('x')\n", "s.ki:1:1: avertissement: ki.consoles n'est pas une commande: c'est ki.console qui"},
        {"ki.draw.cat\n", "s.ki:1:1: erreur: Fonction de dessin non reconnue : ki.draw.cat n'est pas un dessin"},
        {"bonjour\n", "s.ki:1:1: erreur: instruction non reconnue"},
        {"ki.pytha\n", "s.ki:1:1: erreur: Syntaxe incorrecte pour ki.pytha - parenthèses manquantes : ki.pytha(...) (voir kivo --aide ki.pytha)"},
        {"ki.variable x\n", "s.ki:1:1: erreur: Syntaxe incorrecte pour variable - signe '=' manquant : ki.variable nom = valeur"},
        {"ki.console(\"texte\")\n", "s.ki:1:12: erreur: guillemets doubles"},
        // Columns count characters: «é» is one.
        {"ki.console('é' + prénom)\n", "s.ki:1:18: erreur: variable inconnue prénom"},
        {"ki.jolie.txt(\"Bonjour\", Gothique)\n", "s.ki:1:14: avertissement: guillemets doubles"},
        {"ki.console( 'x')\n", "s.ki:1:12: erreur: espace entre la parenthèse et l'apostrophe"},
        {"ki.console('1 + 1')\n", "s.ki:1:12: erreur: « '1 » n'est ni un texte entre apostrophes ni une variable"},
        {"ki.math(2 + 3 * 4)\n", "s.ki:1:15: erreur: une seule opération par calcul: « * 4 » est ignoré"},
        {"ki.math(2 + y * 4)\n", "s.ki:1:15: erreur: une seule opération par calcul: « y * 4 » est lu comme un nom"},
        {"ki.math((2 + 3) * 4)\n", "s.ki:1:9: erreur: pas de parenthèses dans un calcul"},
        {"ki.math(2 ^ 3)\n", "s.ki:1:11: erreur: opérateur inconnu dans « 2 ^ 3 »"},
        {"ki.math(12abc)\n", "s.ki:1:11: avertissement: « abc » est ignoré après le nombre"},
        {"ki.variable x = 1\nki.if(x == 1)\n", "s.ki:2:9: erreur: opérateur inconnu dans « x == 1 »: ki.if compare avec <, >, <= ou >= : il n'y a pas de =="},
        {"ki.if(5 > 3 > 1)\n", "s.ki:1:13: erreur: une seule comparaison"},
        {"ki.if()\n", "s.ki:1:7: erreur: Condition vide : ki.if(condition)"},
        {"ki.console(age)\nki.variable age = 3\n", "s.ki:1:12: erreur: variable age lue avant d'être définie (ligne 2)"},
        {"ki.variable age = 3\nki.math(agee + 1)\n", "s.ki:2:9: erreur: variable inconnue agee: aucune ligne ne la définit; noms proches: age"},
        {"kiv.salut()\n", "s.ki:1:1: erreur: fonction inconnue kiv.salut"},
        // A body reads its variables when it is called, not where it is written.
        {"ki.lire.module('m.kim')\nkiv.montre()\nki.variable score = 3\nkiv.montre()\n",
         "m.kim:1:37: erreur: variable score lue par kiv.montre (appelée ligne 2) avant d'être définie (ligne 3)",
         {{"m.kim", "ki.fonction(kiv.montre, 'ki.console(score)')\n"}}},
        {"kiv.f()\nki.lire.module('m.kim')\n", "s.ki:1:1: erreur: kiv.f n'est définie qu'à la ligne 2",
         {{"m.kim", "ki.fonction(kiv.f, 'ki.math(1)')\n"}}},
        {"ki.package.charge('p.c')\nkiv.package.salu()\n", "s.ki:2:1: erreur: fonction inconnue kiv.package.salu: aucune ligne ne la définit ni ne la charge; noms proches: kiv.package.salut",
         {{"p.c", "void kiv_package_salut(void) {}\n"}}},
        {"ki.alors {\nki.math(1)\n}\n", "s.ki:1:1: erreur: ki.alors sans ki.if avant: ce bloc n'est jamais exécuté"},
        {"ki.if(1)\nki.alors {\nki.math(1)\n", "s.ki:2:1: erreur: bloc jamais fermé"},
        {"ki.if(1)\nki.alors {\n}\n}\n", "s.ki:4:1: avertissement: '}' sans bloc ouvert"},
        {"ki.if(1)\nki.alors {\nki.autre {\n}\n", "s.ki:3:1: avertissement: il manque } pour fermer le bloc ki.alors ouvert ligne 2"},
        {"ki.if(1)\nki.alors { ki.math(1)\n}\n", "s.ki:2:12: erreur: ce qui suit '{' ne s'exécute pas"},
        {"ki.console('{}')\n", "s.ki:1:14: erreur: la ligne contient '}': elle ferme un bloc et ki.console ne s'exécute pas"},
        {"ki.execute.c(if (1) { puts(\"x\"); })\n", "s.ki:1:34: erreur: la ligne contient '}'"},
        {"ki.console('ki.alors {')\n}\n", "s.ki:1:22: erreur: la ligne contient '{' et ki.alors: elle ouvre un bloc et ki.console"},
        {"ki.alors\n", "s.ki:1:1: avertissement: mettez { au bout de la ligne : écrivez ki.alors {"},
        {"ki.lire.module('absent.kim')\n", "s.ki:1:16: erreur: module introuvable: absent.kim"},
        {"ki.package.charge('absent.c')\n", "s.ki:1:19: erreur: fichier C introuvable: absent.c"},
        {"ki.package.charge('vide.c')\n", "s.ki:1:19: avertissement: aucune fonction kiv_package_", {{"vide.c", "int main(void) { return 0; }\n"}}},
        // A module's bodies are checked where they are written: an error when a line calls
        // the function, a warning when none does.
        {"ki.lire.module('m.kim')\nkiv.m()\n", "m.kim:1:34: erreur: ce ';' coupe l'instruction en deux",
         {{"m.kim", "ki.fonction(kiv.m, 'ki.console('a;b')')\n"}}},
        {"ki.lire.module('m.kim')\n", "m.kim:1:34: avertissement: ce ';' coupe l'instruction en deux",
         {{"m.kim", "ki.fonction(kiv.m, 'ki.console('a;b')')\n"}}},
        {"ki.lire.module('m.kim')\n", "m.kim:1:30: avertissement: ki.pytha nécessite deux arguments: a et b : ki.pytha(a, b) (si kiv.f est appelée",
         {{"m.kim", "ki.fonction(kiv.f, 'ki.pytha(3)')\n"}}},
        {"ki.lire.module('m.kim')\n", "m.kim:1:36: avertissement: m.kim se recharge lui-même : chaque appel de kiv.c le relit",
         {{"m.kim", "ki.fonction(kiv.c, 'ki.lire.module('m.kim')')\n"}}},
        // A database name is written, never computed: the file says which lines create it.
        {"ki.send.db('1234abcd')\nki.db('1234abcd', 'x')\n", "s.ki:1:12: avertissement: Base de données non trouvée : la base « 1234abcd » n'est créée qu'à la ligne 2"},
        {"ki.supp.db(5678efgh)\n", "s.ki:1:12: avertissement: Base de données non trouvée : aucune ligne ne crée la base « 5678efgh »"},
        {"ki.lire.module('m.kim')\nkiv.r()\n", "s.ki:2:1: erreur: Trop d'appels de fonctions imbriqués (64 au maximum): exécution interrompue : kiv.r s'appelle elle-même",
         {{"m.kim", "ki.fonction(kiv.r, 'kiv.r()')\n"}}},
        {"ki.lire.module('m.kim')\n", "m.kim:1:1: avertissement: ligne commentée, mais chargée quand même",
         {{"m.kim", "# ki.fonction(kiv.vieux, 'kiv.vieux2()')\nki.fonction(kiv.vieux2, 'ki.math(1)')\n"}}},
        {"ki.math(" + std::string(1000, '1') + ")\n", "s.ki:1:1000: erreur: ligne de 1009 caractères (999 au maximum)"},
        // The whole line is counted, in characters, past what the run keeps of it.
        {"ki.console('" + std::string(20000, 'e') + "')\n", "s.ki:1:1000: erreur: ligne de 20014 caractères (999 au maximum)"},
        {"ki.console('" + std::string(990, 'e') + "é')\n", "s.ki:1:1000: erreur: ligne de 1005 caractères (1006 octets ; 999 au maximum)"},
        // The slips the run does not explain, said in the checker's words.
        {"ki.console(age, 'ans')\n", "s.ki:1:12: erreur: une virgule ne sépare pas les morceaux d'un texte : joignez-les avec +, ki.console(age + 'ans')"},
        {"ki.loop(3) {\n", "s.ki:1:12: avertissement: les boucles n'ont pas de corps : ce '{' ne fait rien"},
        {"ki.color.console('VERT')\n", "s.ki:1:19: avertissement: couleur inconnue « VERT » : la couleur ne change pas ; écrivez ki.color.console('GREEN')"},
        {"ki.color.console('Bleu ciel')\n", "s.ki:1:19: avertissement: couleur inconnue « Bleu ciel » : la couleur ne change pas ; couleurs : RED, GREEN"},
        {"ki.math('5' + 2)\n", "s.ki:1:9: erreur: « '5' » est lu comme un nom de variable : un nombre s'écrit sans apostrophes, 5"},
        {"ki.console(5)\n", "s.ki:1:12: erreur: ki.console(5) cherche une variable nommée 5 : un nombre s'affiche entre apostrophes"},
        {"ki.variable x = 3 * 4\n", "s.ki:1:17: avertissement: ki.variable garde le texte « 3 * 4 » tel quel, sans le calculer : ki.math(3 * 4)"},
        {"ki.variable x = 3 - 4\nki.variable date = 12-05\n", "s.ki:1:17: avertissement: ki.variable garde le texte « 3 - 4 »"},
        {"ki.variable ok = 'oui'\nki.if(ok)\n", "s.ki:2:7: avertissement: ok vaut le texte « oui », qui compte pour 0 : la condition est toujours fausse"},
        {"ki.variable x = 1\nki.if(x != 1)\n", "s.ki:2:9: erreur: opérateur inconnu dans « x != 1 »: ki.if compare avec <, >, <= ou >= : il n'y a pas de !="},
        {"ki.math(7 % 2)\n", "s.ki:1:11: erreur: opérateur inconnu dans « 7 % 2 »: il n'y a pas de % (reste d'une division)"},
        {"ki.variable " + std::string(50, 'n') + " = 1\n", "s.ki:1:13: erreur: Nom de variable trop long (49 caractères au maximum) : la variable n'est pas créée"},
        {[] {
             std::string script;
             for (int i = 0; i <= 100; ++i) script += "ki.variable v" + std::to_string(i) + " = 1\n";
             return script;
         }(),
         "s.ki:101:13: avertissement: plus de 100 variables : v100 n'est pas créée"},
        {[] {
             std::string script;
             for (int i = 0; i <= 100; ++i) script += "ki.fonction(kiv.f" + std::to_string(i) + ", '')\n";
             return script;
         }(),
         "s.ki:101:13: erreur: la table des fonctions est pleine (100 au maximum) : kiv.f100 n'est pas créée"},
        {"ki.package.charge('a.c')\nki.package.charge('b.c')\n", "s.ki:2:19: avertissement: kiv_package_x est déjà chargée depuis a.c : celle de b.c ne sera jamais appelée",
         {{"a.c", "void kiv_package_x(void) {}\n"}, {"b.c", "void kiv_package_x(void) {}\n"}}},
    };
    for (const Case& c : cases) {
        bool has_error = false;
        std::vector<std::string> lines = check_script(c.script, c.extra, has_error);
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        EXPECT_EQ(lines.size(), 1u) << c.script << all;
        if (lines.empty()) continue;
        EXPECT_EQ(lines[0].substr(0, std::string(c.finding).size()), c.finding) << c.script;
        EXPECT_EQ(has_error, std::string(c.finding).find(": erreur: ") != std::string::npos) << c.script;
        // A message that sends the reader to --aide names an entry that exists.
        const std::string see = "voir kivo --aide ";
        std::size_t at = lines[0].find(see);
        if (at != std::string::npos) {
            std::string entry = lines[0].substr(at + see.size());
            entry = entry.substr(0, entry.find_first_of(") "));
            if (!entry.empty()) {
                EXPECT_NE(find_help_entry(entry.c_str()), nullptr) << entry;
            }
        }
    }
}

// What the interpreter accepts without a message must check clean: sets by loops,
// input and called bodies, module and package functions, blocks closed and reopened.
TEST(Checker, WorkingScriptsPrintNothing) {
    const char* module = "ki.fonction(kiv.dire, 'ki.variable mot = 'oui'; ki.console(mot)')\n";
    const char* script =
        "# un commentaire avec ki.inconnu et {\n"
        "ki.lire.module('m.kim')\n"
        "ki.package.charge('p.c')\n"
        "kiv.package.salut()\n"
        "kiv.dire()\n"
        "ki.console('Le mot est' + mot + '!')\n"
        "ki.for(i, 1, 3)\n"
        "ki.input(nom, 'Nom ? ')\n"
        "ki.console(nom)\n"
        "ki.math(i * -2)\n"
        "ki.if(i + 1 >= 3)\n"
        "ki.alors {\n"
        "ki.console('grand')\n"
        "} ki.autre {\n"
        "ki.console('petit')\n"
        "}\n"
        "ki.variable x = 0\n"
        "ki.while(x < 1)\n"
        "ki.fonction(kiv.accueil, 'kiv.dire(); kiv.package.salut()')\n"
        "kiv.accueil()\n"
        "ki.draw.heart\n"
        "ki.inventaire\n"
        "ki.execute.c(printf(\"%d\\n\", 6 * 7);)\n";
    bool has_error = true;
    std::vector<std::string> lines =
        check_script(script, {{"m.kim", module}, {"p.c", "void kiv_package_salut(void) {}\n"}}, has_error);
    EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_FALSE(has_error);
}

// The checker reads each row's argument form from the row itself; every form it has a
// rule for must still be carried by some row, or that rule checks nothing.
TEST(Checker, EveryArgumentFormIsCarriedByARow) {
    for (int form = 0; form <= static_cast<int>(Arguments::bare_draw); ++form) {
        bool found = false;
        for (const Command& row : kivo_commands()) found = found || static_cast<int>(row.arguments) == form;
        EXPECT_TRUE(found) << form;
    }
}

// The checker's claim that a row needs "(...)" is the handler's own behaviour: each
// such handler, given its bare name, stops at once with the parentheses message.
TEST(Checker, RowsSaidToNeedParenthesesRefuseABareName) {
    auto state = fresh_state();
    int checked = 0;
    for (const Command& row : kivo_commands()) {
        if (!needs_parentheses(row)) continue;
        std::string label = row.label != nullptr ? row.label : row.name;
        EXPECT_EQ(run_handler(*state, row.name),
                  "\033[31mERREUR KIVO: Syntaxe incorrecte pour " + label + " - parenthèses manquantes\033[0m\n")
            << row.name;
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// The API the language server and the explanations use: findings come in order as
// the pass goes, with a place and a length; modules come from the reader, not the disk.
TEST(Checker, SourceFindingsStreamInOrderFromTheReader) {
    auto state = fresh_state();
    SourceReader read = [](const std::string& path) -> std::optional<std::string> {
        if (path == "m.kim") {
            return std::string("ki.fonction(kiv.montre, 'ki.console(score)')\n"
                               "ki.fonction(kiv.autre, 'ki.variable age = 1')\n");
        }
        return std::nullopt;
    };
    const char* script =
        "ki.fonction(kiv.local, 'kiv.montre()')\n"
        "ki.console(agee)\n"
        "ki.lire.module('m.kim')\n"
        "kiv.local()\n"
        "ki.variable age = 3\n"
        "ki.lire.module('absent.kim')\n"
        "ki.variable score = 2\n";
    std::vector<std::string> seen;
    Outline outline;
    check_source(*state, "s.ki", script, read,
                 [&](const Finding& finding) {
                     EXPECT_GE(finding.length, 1u);
                     seen.push_back(format_finding(finding));
                 },
                 &outline);
    std::vector<std::string> expected = {
        "s.ki:2:12: erreur: variable inconnue agee: aucune ligne ne la définit; noms proches: age (ki.console)",
        "s.ki:6:16: erreur: module introuvable: absent.kim (le chemin part du dossier où kivo est lancé) (ki.lire.module)",
        "m.kim:1:37: erreur: variable score lue par kiv.montre (appelée ligne 4) avant d'être définie (ligne 7) (ki.console)",
    };
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(outline.functions.size(), 3u);
    EXPECT_EQ(outline.functions[0].name, "kiv.local");
    EXPECT_EQ(outline.functions[0].place.line, 1u);
    EXPECT_EQ(outline.functions[0].place.column, 13u);
    EXPECT_EQ(outline.functions[2].place.file, "m.kim");
    EXPECT_EQ(outline.functions[2].place.line, 2u);
    ASSERT_EQ(outline.modules.size(), 1u);
    EXPECT_EQ(outline.modules[0].place.column, 16u);
    bool has_age = false;
    for (const OutlineEntry& variable : outline.variables) {
        if (variable.name == "age") {
            has_age = true;
            EXPECT_EQ(variable.place.line, 5u);
            EXPECT_EQ(variable.place.column, 13u);
        }
    }
    EXPECT_TRUE(has_age);
}

// Blocks as the run sees them: "} ki.autre {" ends one and opens the next.
TEST(Checker, OutlineHoldsTheBlocks) {
    auto state = fresh_state();
    Outline outline;
    check_source(*state, "s.ki", "ki.if(1 > 0)\nki.alors {\nki.math(1)\n} ki.autre {\nki.math(2)\n}\nki.alors {\n",
                 disk_reader(), [](const Finding&) {}, &outline);
    ASSERT_EQ(outline.blocks.size(), 3u);
    EXPECT_EQ(outline.blocks[0].word, "ki.alors");
    EXPECT_EQ(outline.blocks[0].open.line, 2u);
    EXPECT_EQ(outline.blocks[0].close.line, 4u);
    EXPECT_EQ(outline.blocks[1].word, "ki.autre");
    EXPECT_EQ(outline.blocks[1].close.line, 6u);
    EXPECT_EQ(outline.blocks[2].close.line, 0u);
}

// One line judged against the run's state: what exists there is not reported.
TEST(Checker, LineNowKnowsTheRunsNames) {
    auto state = fresh_state();
    run_line(*state, "ki.variable age = 3");
    EXPECT_TRUE(check_line_now(*state, "ki.console(age)").empty());
    std::vector<Finding> findings = check_line_now(*state, "ki.math(agee + 1)", 7);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 7u);
    EXPECT_EQ(findings[0].column, 9u);
    EXPECT_EQ(findings[0].length, 4u);
    EXPECT_EQ(findings[0].message,
              "agee n'existe pas encore : donnez-lui une valeur avec ki.variable agee = ... avant la ligne 7 "
              "(noms proches : age)");
    // A body's calls are judged when it runs: kiv.b may be defined on a later line.
    EXPECT_TRUE(check_line_now(*state, "ki.fonction(kiv.a, 'kiv.b()')", 1).empty());
    // Blocks belong to the run: a lone '}' or ki.alors is no slip on its own.
    EXPECT_TRUE(check_line_now(*state, "}").empty());
    EXPECT_TRUE(check_line_now(*state, "ki.alors {").empty());
}

// The explanations judge every line that runs: a line's check must not cost the whole
// command table (it once made the names offered as "noms proches" for every line). With
// a table of 200,000 rows, 200 lines took seconds then; they now take a few milliseconds.
TEST(Checker, LineNowDoesNotWalkTheTableForEachLine) {
    auto state = fresh_state();
    std::vector<std::string> names;
    for (int i = 0; i < 200000; ++i) names.push_back("ki.rang" + std::to_string(i));
    std::vector<Command> table(state->commands.begin(), state->commands.end());
    for (const std::string& name : names) table.push_back({name.c_str(), nullptr, nullptr, nullptr, Arguments::none});
    CommandIndex index(table);
    state->commands = table;
    state->command_index = &index;
    run_line(*state, "ki.variable x = 5");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(check_line_now(*state, "ki.math(x + 1)").empty());
        EXPECT_TRUE(check_line_now(*state, "ki.console('a' + x)").empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A chain of calls deeper than the interpreter's limit stops the check there, with a
// word, instead of overflowing the stack.
TEST(Checker, DeepCallChainsStopAtTheRunsDepth) {
    std::string script;
    // More than the 64 levels the run allows, fewer than the 100 functions the table holds.
    const int count = 80;
    for (int i = 0; i < count; ++i) {
        script += "ki.fonction(kiv.f" + std::to_string(i) + ", 'kiv.f" + std::to_string(i + 1) + "()')\n";
    }
    script += "kiv.f0()\n";
    auto state = fresh_state();
    std::vector<std::string> seen;
    check_source(*state, "s.ki", script, disk_reader(), [&](const Finding& finding) { seen.push_back(format_finding(finding)); });
    ASSERT_EQ(seen.size(), 2u);
    // The last one calls a function nothing defines.
    EXPECT_EQ(seen[0].rfind("s.ki:" + std::to_string(count) + ":", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind("s.ki:" + std::to_string(count + 1) + ":1: erreur: plus de 64 appels imbriqués", 0), 0u) << seen[1];
}

}  // namespace

// One NUL byte in a line is a stray byte, not a UTF-16 file: the line ends there, as
// the run reads it, and the lines after it are still read (a UTF-16 file puts a NUL
// beside nearly every character, and is said once).
TEST(Checker, AStrayNulIsNotAUtf16File) {
    static const char stray_bytes[] = "ki.console('a\0b')\nki.console(y)\n";
    const std::string stray(stray_bytes, sizeof stray_bytes - 1);
    bool has_error = false;
    std::vector<std::string> lines = check_script(stray, {}, has_error);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("s.ki:1:1: erreur: Syntaxe incorrecte pour ki.console - parenthèses manquantes", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("s.ki:2:12: erreur: variable inconnue y", 0), 0u) << lines[1];
    static const char utf16_bytes[] = "k\0i\0.\0c\0o\0n\0s\0o\0l\0e\0(\0y\0)\0\n\0";
    const std::string utf16(utf16_bytes, sizeof utf16_bytes - 1);
    lines = check_script(utf16, {}, has_error);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("UTF-16"), std::string::npos) << lines[0];
}
