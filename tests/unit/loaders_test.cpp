// The readings of a module and of a C package's source (rules/loaders.h), and the
// loader and the checker acting on the same list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/checker.h"
#include "functions/functions.h"
#include "functions/modules.h"
#include "rules/loaders.h"
#include "test_state.h"

namespace {

// Short words for the expected lists; the overload below does the same for packages, so both
// listing helpers can call one name.
const char* kind_word(ModuleLineKind kind) {
    switch (kind) {
    case ModuleLineKind::definition: return "def";
    case ModuleLineKind::too_long: return "long";
    case ModuleLineKind::name_too_long: return "name";
    case ModuleLineKind::past_limit: return "limit";
    }
    return "?";
}

const char* kind_word(PackageEntryKind kind) {
    switch (kind) {
    case PackageEntryKind::function: return "fn";
    case PackageEntryKind::name_too_long: return "name";
    case PackageEntryKind::past_limit: return "limit";
    }
    return "?";
}

// "3 def kiv.a=x": line, verdict, name and code.
std::vector<std::string> module_entries(std::string_view text, std::size_t max_functions, std::size_t name_size) {
    // Flattens the entries to strings, so that a failed comparison prints readable lines and one
    // EXPECT_EQ covers order, number, verdict and text.
    std::vector<std::string> shown;
    for (const ModuleEntry& entry : read_module(text, max_functions, name_size)) {
        shown.push_back(std::to_string(entry.number) + " " + kind_word(entry.kind) + " " + std::string(entry.name) +
                        "=" + std::string(entry.code));
    }
    return shown;
}

// Package entries are shown without code: "1 fn kiv_package_a" is line, verdict and name.
std::vector<std::string> package_entries(std::string_view text, std::size_t max_functions, std::size_t name_size) {
    std::vector<std::string> shown;
    for (const PackageEntry& entry : read_package(text, max_functions, name_size)) {
        shown.push_back(std::to_string(entry.number) + " " + kind_word(entry.kind) + " " + std::string(entry.name));
    }
    return shown;
}

using namespace std::string_literals;
// Three bytes long: put before a line of 999 bytes it makes 1002, which is accepted only where the
// mark is not counted.
const std::string BOM = "\xEF\xBB\xBF";

// A definition line of exactly `size` bytes.
std::string definition_of_size(std::size_t size, const std::string& name = "kiv.a") {
    // For kiv.a the head takes 20 bytes and the closing quote and parenthesis 2, so a size of 999
    // leaves 977 times 'x', the count the expected entries use. The size must be at least the head
    // plus 2, or the unsigned subtraction wraps around.
    std::string head = "ki.fonction(" + name + ", '";
    return head + std::string(size - head.size() - 2, 'x') + "')";
}

TEST(ReadModule, ListsWhatTheLoaderActsOn) {
    // The text is a std::string because some cases hold NUL bytes; a plain C string would lose
    // what follows the first one.
    struct Case {
        const char* why;
        std::string text;
        std::size_t max_functions;
        std::vector<std::string> expected;
    } cases[] = {
        {"other lines are passed over; a last line without newline counts",
         "ki.fonction(kiv.a, 'x')\nki.console('hors')\n\n# ki.fonction(kiv.b, 'y z')", 5,
         {"1 def kiv.a=x", "4 def kiv.b=y z"}},
        {"no comma or no parentheses: passed over", "ki.fonction(kiv.a)\nki.fonction kiv.b, 'x'\n", 5, {}},
        {"a NUL ends the line", "ki.fonction(kiv.a, 'x')\0ki.fonction(kiv.b, 'y')\n\0ki.fonction(kiv.c, 'z')\n"s, 5,
         {"1 def kiv.a=x"}},
        {"999 bytes is the longest line", definition_of_size(999) + "\n" + definition_of_size(1000), 5,
         {"1 def kiv.a=" + std::string(977, 'x'), "2 long ="}},
        {"the mark is passed over on line 1 only",
         BOM + definition_of_size(999) + "\n" + BOM + definition_of_size(999, "kiv.b"), 5,
         {"1 def kiv.a=" + std::string(977, 'x'), "2 long ="}},
        {"names of 9 bytes fit a size of 10", "ki.fonction(kiv.abcde, 'x')\nki.fonction(kiv.abcdef, 'y')\n", 5,
         {"1 def kiv.abcde=x", "2 name kiv.abcdef=y"}},
        {"past the limit the first definition is listed, long lines still refused",
         "ki.fonction(kiv.a, '1')\nki.fonction(kiv.b, '2')\nki.fonction(kiv.c, '3')\nki.fonction(kiv.abcdef, '4')\n" +
             definition_of_size(1000) + "\nki.fonction(kiv.d, '5')",
         2, {"1 def kiv.a=1", "2 def kiv.b=2", "3 limit kiv.c=3", "5 long ="}},
        {"a refused line does not count against the limit",
         "ki.fonction(kiv.abcdef, '1')\nki.fonction(kiv.a, '2')\nki.fonction(kiv.b, '3')\n", 1,
         {"1 name kiv.abcdef=1", "2 def kiv.a=2", "3 limit kiv.b=3"}},
    };
    // The size of 10 is one more than the longest name accepted, so kiv.abcde with 9 bytes passes
    // and kiv.abcdef with 10 does not.
    for (const Case& c : cases) EXPECT_EQ(module_entries(c.text, c.max_functions, 10), c.expected) << c.why;
}

TEST(ReadModule, RefusalsInTheLoadersWords) {
    std::vector<ModuleEntry> entries = read_module("\n" + definition_of_size(1000) + "\nki.fonction(kiv.abcdef, 'y')", 5, 10);
    // An ASSERT, because the next lines index into the list and must not run on a shorter one.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(module_refusal(entries[0], 10), "Ligne 2 du module ignorée: ligne trop longue (999 caractères au maximum)");
    EXPECT_EQ(module_refusal(entries[1], 10), "Ligne 3 du module ignorée: nom de fonction trop long (9 caractères au maximum)");
}

TEST(ReadPackage, ScansAsFgetsPiecesDo) {
    // Exactly one full piece, so a declaration put after it starts the second piece and is found.
    // With 9 spaces fewer, the 9 bytes "void kiv_" end the first piece and "package_f()" opens the
    // next, so neither piece holds the whole name.
    const std::string spaces(999, ' ');
    struct Case {
        const char* why;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"return types, a '(' after the name; a comment is no declaration",
         "int kiv_package_a(void) {\n/* kiv_package_b( */\nlong kiv_package_x(void);\nchar* kiv_package_c();\n"
         "void kiv_package_d;",
         {"1 fn kiv_package_a", "4 fn kiv_package_c"}},
        {"one name a piece", "void kiv_package_a(); void kiv_package_b();\n", {"1 fn kiv_package_a"}},
        {"a long line is read in pieces of 999 bytes", spaces + "void kiv_package_e()\n", {"1 fn kiv_package_e"}},
        {"a declaration across two pieces is not seen", spaces.substr(9) + "void kiv_package_f()\n", {}},
        {"a NUL ends the piece", "void kiv_package_\0g()\nx\0void kiv_package_h()\nvoid kiv_package_i()"s,
         {"3 fn kiv_package_i"}},
        {"names of 19 bytes fit a size of 20", "void kiv_package_abcdefg()\nvoid kiv_package_abcdefgh()\n",
         {"1 fn kiv_package_abcdefg", "2 name kiv_package_abcdefgh"}},
        {"the scan stops at the first one past the limit",
         "void kiv_package_a()\nvoid kiv_package_abcdefgh()\nvoid kiv_package_b()\nvoid kiv_package_c()\n"
         "void kiv_package_d()\n",
         {"1 fn kiv_package_a", "2 name kiv_package_abcdefgh", "3 fn kiv_package_b", "4 limit kiv_package_c"}},
    };
    // kiv_package_ takes 12 bytes, which leaves 7 for the rest of a name when the size is 20.
    for (const Case& c : cases) EXPECT_EQ(package_entries(c.text, 2, 20), c.expected) << c.why;
}

// The loader's output and the checker's findings for one module come from one list:
// the same refusals in the same words, the same functions.
TEST(ModuleFile, LoaderAndCheckerAgree) {
    const std::string module = "ki.fonction(kiv.a, 'ki.variable x = 1')\n" + definition_of_size(1000) + "\n" +
                               "ki.fonction(kiv." + std::string(60, 'n') + ", 'x')\nki.console('ignorée')\n" +
                               "ki.fonction(kiv.b, 'ki.variable y = 2')\n";
    // A writable array, since mkdtemp replaces the X's in place with the name it has made.
    char dir_pattern[] = "/tmp/kivo_loaders_XXXXXX";
    ASSERT_NE(mkdtemp(dir_pattern), nullptr);
    std::string path = std::string(dir_pattern) + "/m.kim";
    // The unnamed stream is closed here, so the loader below finds the whole module on disk.
    std::ofstream(path) << module;

    auto state = fresh_state();
    testing::internal::CaptureStdout();
    load_kivo_module(*state, path.c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    // Can go as soon as the load is over: the checks below use only the captured text, the state
    // and the module string in memory.
    std::filesystem::remove_all(dir_pattern);
    std::vector<std::string> run_refusals;
    const std::string error = "ERREUR KIVO: ";
    // Collects the text after each error prefix, in the order printed, so that it can be compared
    // entry by entry with the checker's list.
    for (std::size_t at = printed.find(error); at != std::string::npos; at = printed.find(error, at + 1)) {
        std::size_t from = at + error.size();
        // A message runs up to the escape character that resets the colour. Without one the count
        // is past the end, and substr stops at the end of the text.
        run_refusals.push_back(printed.substr(from, printed.find('\033', from) - from));
    }
    EXPECT_NE(printed.find("2 fonctions importées"), std::string::npos) << printed;
    EXPECT_GE(find_kivo_function(*state, "kiv.a"), 0);
    EXPECT_GE(find_kivo_function(*state, "kiv.b"), 0);

    std::vector<std::string> checker_refusals;
    Outline outline;
    // The checker gets the module through the callback, under the name the script uses. It answers
    // from memory for m.kim and with nullopt for other names, so no file is needed.
    check_source(
        *state, "s.ki", "ki.lire.module('m.kim')\nkiv.a()\nkiv.b()\n",
        [&](const std::string& name) { return name == "m.kim" ? std::optional<std::string>(module) : std::nullopt; },
        [&](const Finding& finding) {
            // Findings about s.ki are left out: only those placed in the module have a counterpart
            // in the loader's output.
            if (finding.file == "m.kim") checker_refusals.push_back(finding.message);
        },
        &outline);
    EXPECT_EQ(checker_refusals, run_refusals);
    // Without this count, two empty lists would also pass as agreeing.
    EXPECT_EQ(run_refusals.size(), 2u);
    std::vector<std::string> functions;
    for (const OutlineEntry& entry : outline.functions) functions.push_back(entry.name + ":" + std::to_string(entry.place.line));
    // The places are lines of the module, 1 and 5, and not the lines of the script that call the
    // functions.
    EXPECT_EQ(functions, (std::vector<std::string>{"kiv.a:1", "kiv.b:5"}));
}

// A regular file can be endless (/proc/self/pagemap streams gigabytes): the loader reads
// a module whole, as the checker does, at most MAX_WHOLE_FILE of it, then says it is not
// read, instead of reading for hours. (A unit test: the browser build has no /proc.)
TEST(ModuleFile, AnEndlessFileIsNotRead) {
    auto state = fresh_state();
    testing::internal::CaptureStdout();
    load_kivo_module(*state, "/proc/self/pagemap");
    // The whole output is compared, so a count of imported functions printed after the error would
    // make the test fail.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "📦 Chargement du module Kivo: /proc/self/pagemap\n"
              "\033[31mERREUR KIVO: Module non lu : il est trop gros ou illisible (kivo lit au plus 64 Mio d'un "
              "fichier)\033[0m\n");
    // The refused module must not take a place among the loaded ones.
    EXPECT_EQ(state->module_count, 0u);
}

// Past the module's limit the loader reads on in silence; the checker says where it stopped.
TEST(ModuleFile, CheckerSaysWhereTheLimitStopsTheModule) {
    std::string module;
    for (std::size_t i = 0; i <= MAX_MODULE_FUNCTIONS; ++i) module += "ki.fonction(kiv.f" + std::to_string(i) + ", 'ki.variable v = 1')\n";
    auto state = fresh_state();
    std::vector<std::string> said;
    check_source(
        *state, "s.ki", "ki.lire.module('m.kim')\n",
        [&](const std::string& name) { return name == "m.kim" ? std::optional<std::string>(module) : std::nullopt; },
        [&](const Finding& finding) { said.push_back(format_finding(finding)); });
    // The only finding, however many functions follow. The message spells out 100, so a change of
    // MAX_MODULE_FUNCTIONS must be carried over here.
    EXPECT_EQ(said, std::vector<std::string>{"m.kim:101:13: avertissement: plus de 100 fonctions dans un module : "
                                             "kiv.f100 et les suivantes ne sont pas chargées (ki.lire.module)"});
}

// The scan's refusals are silent at run time; the checker points at the C file's line.
TEST(PackageFile, CheckerSaysWhatTheScanRefuses) {
    std::string source = "void kiv_package_court(void) {}\n\nvoid kiv_package_" + std::string(40, 'n') + "(void) {}\n";
    for (std::size_t i = 0; i < MAX_PACKAGE_FUNCTIONS; ++i) source += "void kiv_package_f" + std::to_string(i) + "(void) {}\n";
    auto state = fresh_state();
    std::vector<std::string> said;
    // The script calls the C function with dots, kiv.package.court for kiv_package_court. That
    // call must give no finding, which shows that the function counts as loaded in spite of the
    // refusals.
    check_source(
        *state, "s.ki", "ki.package.charge('p.c')\nkiv.package.court()\n",
        [&](const std::string& name) { return name == "p.c" ? std::optional<std::string>(source) : std::nullopt; },
        [&](const Finding& finding) { said.push_back(format_finding(finding)); });
    // Column 6 is where the name starts, after "void ", and not the start of the line.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "p.c:3:6: avertissement: kiv_package_" + std::string(40, 'n') +
                            " : nom trop long (49 caractères au maximum) : ki.package.charge ne charge pas cette "
                            "fonction (ki.package.charge)",
                        "p.c:103:6: avertissement: plus de 100 fonctions kiv_package_ : kiv_package_f99 et les "
                            "suivantes ne sont pas chargées (ki.package.charge)",
                    }));
}

}  // namespace
