// The explanations' own rules: the places they name, the prompt's habits of other
// languages, the help asked for at the prompt, and the one explanation per error.
#include "app/explain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "check/checker.h"
#include "functions/functions.h"
#include "test_state.h"

namespace {

TEST(Explain, PlacesNameTheOutermostCallAndTheFunction) {
    Origin script{{"a.ki", 7}};
    Origin outer{{"a.ki", 2}, "kiv.deux", &script};
    Origin inner{{"m.kim", 1}, "kiv.salut", &outer};
    Origin unknown_line{{"m.kim", 0}, "kiv.salut", &script};
    EXPECT_EQ(explained_place(nullptr), "");
    EXPECT_EQ(explained_place(&script), "a.ki:7: ");
    EXPECT_EQ(explained_place(&outer), "a.ki:7: dans kiv.deux (défini a.ki:2) : ");
    EXPECT_EQ(explained_place(&inner), "a.ki:7: dans kiv.salut (défini m.kim:1), appelée par kiv.deux : ");
    EXPECT_EQ(explained_place(&unknown_line), "a.ki:7: dans kiv.salut (défini m.kim) : ");
}

TEST(Explain, HabitsOfOtherLanguagesGetTheKivoForm) {
    auto state = fresh_state();
    run_line(*state, "ki.variable age = 12");
    struct Row {
        const char* line;
        const char* habit;  // "" for none
    };
    const Row rows[] = {
        {"quit", "pour quitter, tapez exit (ou Ctrl-D)"},
        {"QUIT()", "pour quitter, tapez exit (ou Ctrl-D)"},
        {"exit()", "pour quitter, tapez exit (ou Ctrl-D)"},
        {"Exit", "pour quitter, tapez exit seul, en minuscules et sans espace autour (ou Ctrl-D)"},
        {"1+1", "un calcul s'écrit avec ki.math : ki.math(1 + 1)"},
        {" age * 2 ", "un calcul s'écrit avec ki.math : ki.math(age * 2)"},
        {"x = 5", "une variable se crée avec ki.variable : écrivez ki.variable x = 5"},
        {"nom='Léa'", "une variable se crée avec ki.variable : écrivez ki.variable nom = 'Léa'"},
        {"nom = \"Léa\"", "une variable se crée avec ki.variable : écrivez ki.variable nom = 'Léa'"},
        {"age", "pour afficher age, écrivez ki.console(age)"},
        {"print('Bonjour')", "pour afficher, écrivez ki.console('Bonjour')"},
        {"print(age)", "pour afficher, écrivez ki.console(age)"},
        {"print(\"Bonjour\")", "pour afficher, écrivez ki.console('Bonjour')"},
        {"kivo jeu.ki", "vous êtes déjà dans kivo : tapez une instruction, comme ki.console('Bonjour') ; "
                        "pour lancer un script, quittez avec exit puis tapez kivo script.ki"},
        {"help", "l'aide s'affiche avec kivo --aide (à l'invite d'un terminal, tapez aide)"},
        {"aide ki.math", "l'aide s'affiche avec kivo --aide ki.math (à l'invite d'un terminal, tapez aide)"},
        // Not habits: a name no variable has, a comparison, two operators, a Kivo line.
        {"inconnue", ""},
        {"x == 5", ""},
        {"1+2*3", ""},
        {"-5", ""},
        {"ki.variable x = 5", ""},
        {"kiv.salut = 2", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(prompt_habit(*state, row.line), row.habit) << row.line;
}

TEST(Explain, HelpAskedAtThePrompt) {
    struct Row {
        const char* line;
        bool asks;
        const char* topic;
    };
    const Row rows[] = {
        {"aide", true, ""},         {"help", true, ""},           {"Aide()", true, ""},
        {"aide ki.console", true, "ki.console"},                  {"help  ki.math ", true, "ki.math"},
        {"aider", false, ""},       {"helper", false, ""},        {"ki.console(aide)", false, ""},
    };
    for (const Row& row : rows) {
        std::string topic;
        EXPECT_EQ(asks_for_help(row.line, topic), row.asks) << row.line;
        if (row.asks) {
            EXPECT_EQ(topic, row.topic) << row.line;
        }
    }
}

// Runs lines as a script's, with the explanations listening, and returns standard error.
std::string explained(State& state, const std::vector<std::string>& lines, bool at_prompt = false) {
    Explanations explanations(true, at_prompt);
    state.hooks = &explanations;
    Origin origin{{"a.ki", 0}};
    state.origin = &origin;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (std::string line : lines) {
        ++origin.place.line;
        interpret_line(state, line.data());
    }
    explanations.end_of_script();
    std::string said = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    state.hooks = nullptr;
    state.origin = nullptr;
    return said;
}

TEST(Explain, AnErrorInsideACallIsExplainedOnceAtItsStatement) {
    auto state = fresh_state();
    // A full database table: the run alone knows it, no line decides it.
    for (std::size_t i = 0; i < MAX_DATABASES; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%04zuabcd", i);
        run_line(*state, std::string("ki.db('") + id + "', 'x')");
    }
    append_kivo_function(*state, "kiv.f", "ki.db('9999zzzz', 'x')", "m.kim", Place{"m.kim", 3});
    std::string said = explained(*state, {"kiv.f()"});
    EXPECT_EQ(said, "💡 a.ki:1: dans kiv.f (défini m.kim:3) : ki.db a signalé une erreur : sa fiche en donne les "
                    "causes, kivo --aide ki.db\n");
}

TEST(Explain, ASkippedBlockSaysWhyOnceAtThePrompt) {
    auto state = fresh_state();
    std::string said = explained(*state, {"ki.if(1 > 2)", "ki.alors {", "ki.console('a')", "ki.console('b')", "}"}, true);
    EXPECT_EQ(said, "💡 a.ki:3: bloc ignoré : la condition était fausse ; } pour le fermer\n");
    said = explained(*state, {"ki.if(2 > 1)", "ki.autre {", "ki.console('a')", "}"}, true);
    EXPECT_EQ(said, "💡 a.ki:3: bloc ignoré : la condition était vraie (c'est ki.alors qui s'exécutait) ; } pour le fermer\n");
    // In a script a passed-over block is the program's own choice: nothing to say.
    EXPECT_EQ(explained(*state, {"ki.if(1 > 2)", "ki.alors {", "ki.console('a')", "}"}), "");
}

TEST(Explain, TheRunSaysWhatItKnowsOfItsBlocks) {
    auto state = fresh_state();
    EXPECT_EQ(explained(*state, {"ki.alors {", "}", "}"}),
              "💡 a.ki:1: ki.alors sans ki.if avant : ce bloc n'est jamais exécuté (voir kivo --aide ki.if)\n"
              "💡 a.ki:3: } sans bloc ouvert : il n'y a rien à fermer (bloc déjà fermé ?)\n");
    EXPECT_EQ(explained(*state, {"ki.if(1 < 2)", "ki.alors {", "ki.alors {", "} ki.autre {", "}"}),
              "💡 a.ki:3: il manque } pour fermer le bloc ki.alors ouvert ligne 2 : ajoutez une ligne } avant celle-ci (un "
              "bloc ne peut pas en contenir un autre)\n");
}

TEST(Explain, ACallInABodyIsJudgedWhenTheBodyRuns) {
    auto state = fresh_state();
    // kiv.b is defined after kiv.a: no slip where kiv.a is defined, and kiv.b is found at the call.
    std::string said = explained(*state, {"ki.fonction(kiv.a, 'kiv.b()')", "ki.fonction(kiv.b, 'ki.consol(1)')", "kiv.a()"});
    EXPECT_EQ(said.find("a.ki:1:"), std::string::npos) << said;
    EXPECT_EQ(said.find("fonction inconnue"), std::string::npos) << said;
    // A slip of a body's own statement is said where it is written, and again where it runs.
    EXPECT_NE(said.find("💡 a.ki:2: commande inconnue ki.consol"), std::string::npos) << said;
    EXPECT_NE(said.find("💡 a.ki:3: dans kiv.b (défini a.ki:2), appelée par kiv.a : commande inconnue ki.consol"),
              std::string::npos)
        << said;
}

TEST(Explain, SilentWhenNotAskedToSpeak) {
    auto state = fresh_state();
    Explanations explanations(false, true);
    state->hooks = &explanations;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string line = "ki.consol('x')";
    interpret_line(*state, line.data());
    line = "ki.alors {";
    interpret_line(*state, line.data());
    EXPECT_TRUE(explanations.block_open());
    explanations.end_of_script();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::GetCapturedStdout();
    state->hooks = nullptr;
}

}  // namespace

namespace {

// Each line holds one kind of slip or error the checker reports on a line of its own.
const char* const slip_lines[] = {
    "ki.console('a') ki.alors {", "ki.alors x {", "ki.alors { ki.console('b')", "ki.console('c') }",
    "} ki.console('d')", "bonjour", "x = 5", "ki.consol('x')", "ki.draw.coeur", "ki.math.cub(3)",
    "ki.bonjour ki.console('x')", "x ki.console('a')", "ki.fonction(kiv.f, 'ki.console(1)')", "ki.draw",
    "ki.alors", "ki.variable x", "ki.variable = 3", "ki.variable x = \"a\"", "ki.variable x = 'a",
    "ki.math 1 + 2", "ki.if()", "ki.for(i, 1)", "ki.input(x)", "ki.math(\"1\" + 2)", "ki.console('a' + + 'b')",
    "ki.console()", "ki.console(\"a\")", "ki.console(age, 'ans')", "ki.console('a)", "ki.math()",
    "ki.math(1 +)", "ki.math(1 + 2 * 3)", "ki.math(1 + 2 x)", "ki.math(a % b)", "ki.if(a == b)",
    "ki.if(a + b < c * d + e)", "ki.fonction(kiv.f)", "kiv.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij()",
    "kiv.inconnue()", "ki.console(inconnue)", "ki.delai('500')", "ki.console(5)", "ki.for(i, 1, 3) {",
    "ki.variable x = 3 * 4", "ki.color.console('VERT')", "ki.console( 'a')", "ki.console( age )",
    "ki.math((1 + 2))", "ki.variable abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc = 1",
    "ki.lire.module(\"m.kim\")", "ki.while(x < 3) {",
};

// How many findings the checker makes of a file holding only the line, but for those
// about the file as a whole (the run says them in its own words, or cannot know them).
std::size_t file_findings(const State& state, const std::string& line) {
    std::size_t count = 0;
    auto nothing = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    check_source(state, "t.ki", line + "\n", nothing, [&](const Finding& finding) {
        for (const char* whole_file : {"bloc jamais fermé", "ki.alors sans ki.if", "ki.autre sans ki.if"}) {
            if (finding.message.rfind(whole_file, 0) == 0) return;
        }
        ++count;
    });
    return count;
}

TEST(Explain, EveryFindingOfALineIsExplainedInTheCheckersWordsWhenItRuns) {
    // The loops among the lines pause between their turns.
    skip_pauses(true);
    for (const char* line : slip_lines) {
        auto state = fresh_state();
        std::size_t in_file = file_findings(*state, line);
        EXPECT_GT(in_file, 0u) << line;
        // The run judges the line against its state, as the line is about to run.
        std::vector<Finding> now = check_line_now(*state, line, 1);
        EXPECT_EQ(now.size(), in_file) << line;
        std::string said = explained(*state, {line});
        for (const Finding& finding : now) {
            EXPECT_NE(said.find("💡 a.ki:1: " + finding.message + "\n"), std::string::npos) << line << "\n" << said;
        }
    }
    skip_pauses(false);
}

}  // namespace
