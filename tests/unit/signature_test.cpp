// A row's arguments as data: the run and the checker read a line with the same
// signature, so what the run refuses from the line alone the checker says, in the
// run's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/checker.h"
#include "help/help.h"
#include "interp/state.h"
#include "rules/arguments.h"
#include "test_state.h"

namespace {

std::vector<Finding> findings_of(const State& state, const std::string& script) {
    std::vector<Finding> found;
    check_source(state, "s.ki", script, disk_reader(), [&](const Finding& finding) { found.push_back(finding); });
    return found;
}

// The first "ERREUR KIVO: ..." message a line prints when it runs alone.
std::string run_error(State& state, const std::string& line) {
    std::string out = run_line(state, line);
    std::size_t at = out.find("ERREUR KIVO: ");
    if (at == std::string::npos) return "";
    std::string message = out.substr(at + 13);
    return message.substr(0, message.find('\033'));
}

// The checker's reading of a literal is the evaluator's: whatever literal_value
// decides, ki.math prints.
TEST(Signature, LiteralValueIsTheEvaluatorsReading) {
    const char* texts[] = {"7",     "-4",        "007",    "2147483647", "2147483648", "-2147483649", "1e3",
                           "12abc", "3 + 4",     "2 * -3", "10 - 20",    "-",          "7 / 2",       "-7 / 2",
                           "true",  "false",     "0x10",   "65536 * 65536", "00 + 1",  "9 /3"};
    for (const char* text : texts) {
        auto state = fresh_state();
        std::optional<int> value = literal_value(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(run_line(*state, std::string("ki.math(") + text + ")"), "Résultat: " + std::to_string(*value) + "\n")
            << text;
    }
    for (const char* text : {"x", "x + 1", "1 / 0", "4 / 00", "'5'", ""}) EXPECT_FALSE(literal_value(text)) << text;
}

// Each line fails when it runs, whatever came before it; the checker says so at that
// line with the run's own message.
TEST(Signature, WhatTheLineAloneRefusesIsSaidInTheRunsWords) {
    const std::string long_value = "ki.variable v = '" + std::string(600, 'a') + "'";
    const std::string lines[] = {
        "ki.pytha(3)",          "ki.thales(1, 2)",          "ki.random.txt()",       "ki.nombre.random(10, 1)",
        "ki.nombre.random(4, 4)", "ki.math(1 / 0)",          "ki.math.racine(-4)",    "ki.db('12ab','x')",
        "ki.send.db( '83083X67' )", "ki.supp.db(1234)", "ki.thales(0, 2, 3)",    "ki.pytha(-3, 4)",
        "ki.math.median()",     "ki.math.moyenne(,)",       "ki.input(, 'Ton nom ? ')", "ki.for( , 1, 2)",
        "ki.quizz('sans réponse')", "ki.rythme.convertir(120)", long_value,
        "ki.modifie.console('a', -1, 'b')", "ki.memory(101)", "ki.simulation.timetravel(16)",
        "ki.simulation.timetravel(0)", "ki.inventaire(ajouter,)", "ki.inventaire()",
        "ki.color.console('NOM_DE_VINGT_LETTRES')", "ki.inventaire(ajouter, potion)", "ki.math(7 / 0-2)",
        "ki.inventaire(ajouter, " + std::string(50, 'n') + ", arme, x)",
        "ki.inventaire('ajouter', potion, soin, " + std::string(100, 'd') + ")",
        "ki.random.txt('a', '" + std::string(500, 't') + "')", "ki.pendu('" + std::string(500, 'm') + "')",
        "ki.obtenir.gamme(" + std::string(500, 'C') + ")",
        "ki.console('" + std::string(500, 'a') + "' + 'b')", "ki.if()", "ki.variable age 15", "ki.variable = 15",
        "ki.variable " + std::string(50, 'n') + " = 1",
        "ki.fonction(bonjour, 'kiv.x()')", "ki.fonction(kiv." + std::string(50, 'f') + ", 'kiv.x()')",
        "kiv." + std::string(50, 'f') + "()", "ki.lire.module('" + std::string(500, 'm') + "')", "ki.pytha",
        "ki.if x > 3",          "ki.draw",                  "ki.draw.cat",
    };
    for (const std::string& line : lines) {
        auto state = fresh_state();
        std::string error = run_error(*state, line);
        ASSERT_FALSE(error.empty()) << line;
        std::vector<Finding> found = findings_of(*fresh_state(), line + "\n");
        ASSERT_FALSE(found.empty()) << line;
        EXPECT_EQ(found.front().severity, Severity::error) << line;
        EXPECT_EQ(found.front().line, 1u) << line;
        EXPECT_EQ(found.front().message.substr(0, error.size()), error) << line;
    }
}

// Lines the run accepts stay clean: the rules speak only of what the line decides.
TEST(Signature, WhatTheRunAcceptsStaysClean) {
    const char* lines[] = {"ki.pytha(3, 4)",          "ki.thales(2, 0, 3)",     "ki.nombre.random(-5, 5)",
                           "ki.math(0 / 5)",          "ki.math.racine(0)",      "ki.db('2024quiz', 'a, b')",
                           "ki.random.txt( )",        "ki.dice(true)",          "ki.math.median(1,,2)",
                           "ki.send.db('2024quiz')",  "ki.variable v = ''",     "ki.input(nom, 'Ton nom ? ')",
                           "ki.memory(1)",            "ki.memory(true)",        "ki.simulation.timetravel(true)",
                           "ki.simulation.timetravel(15)", "ki.modifie.console('a', 0, 'b')", "ki.inventaire",
                           "ki.inventaire(lister, x)", "ki.inventaire(ajouter, potion, soin, bonne)",
                           "ki.color.console('DIX_NEUF_CARACTERE')", "ki.color.console(' RED ')"};
    for (const char* line : lines) {
        std::vector<Finding> found = findings_of(*fresh_state(), std::string(line) + "\n");
        for (const Finding& finding : found) EXPECT_NE(finding.severity, Severity::error) << line << ": " << finding.message;
    }
}

// Lines that fail for a reason the run words poorly get the checker's own words,
// still as errors: an empty argument, a variable no line sets.
TEST(Signature, EmptyArgumentsAndUnsetVariablesAreErrors) {
    for (const char* line : {"ki.pytha(14,,40)", "ki.dice(y)", "ki.math.racine()"}) {
        std::vector<Finding> found = findings_of(*fresh_state(), std::string(line) + "\n");
        ASSERT_FALSE(found.empty()) << line;
        EXPECT_EQ(found.front().severity, Severity::error) << line;
    }
}

// A word a row looks up in its own table: the run prints its words and goes on, the
// checker warns in the same words; a word the table holds stays clean.
TEST(Signature, WordsATableLacksAreWarnedInTheRunsWords) {
    const char* missing[] = {"ki.simulation.atomes(Xenon)",      "ki.simulation.atomes( Fer )",
                             "ki.renvoie.gamme('Zorglub')",      "ki.inventaire(lister, épée)",
                             "ki.rythme.convertir(120, 9/9, 4/4)", "ki.rythme.convertir(120, '3/4', 8/8)"};
    for (const char* line : missing) {
        std::vector<Finding> found = findings_of(*fresh_state(), std::string(line) + "\n");
        ASSERT_EQ(found.size(), 1u) << line;
        EXPECT_EQ(found.front().severity, Severity::warning) << line;
        auto state = fresh_state();
        EXPECT_NE(run_line(*state, line).find(" " + found.front().message + "\n"), std::string::npos)
            << line << ": " << found.front().message;
    }
    const char* held[] = {"ki.simulation.atomes(Fe)", "ki.simulation.atomes('hydrogene')", "ki.renvoie.gamme('Do majeur')",
                          "ki.inventaire(utiliser, épée)", "ki.rythme.convertir(120, '3/4', 6/8)"};
    for (const char* line : held) EXPECT_TRUE(findings_of(*fresh_state(), std::string(line) + "\n").empty()) << line;
}

// A rule broken by a variable's value: the run fails, and the checker, knowing the value
// (the run's, for the explanations, or the last assignment's, in a file), warns in the
// run's words; a value that keeps the rule says nothing.
TEST(Signature, KnownValuesThatBreakARuleAreWarned) {
    struct Case {
        std::string set;
        std::string line;
        bool fails;
    } cases[] = {
        {"ki.variable z = 0", "ki.math(10 / z)", true},     {"ki.variable t = 'abc'", "ki.if(3 / t > 1)", true},
        {"ki.variable n = -4", "ki.math.racine(n)", true},  {"ki.variable n = 9", "ki.nombre.random(n, 2)", true},
        {"ki.variable z = ' 2'", "ki.math(10 / z)", false}, {"ki.variable n = 4", "ki.math.racine(n)", false},
        {"ki.variable a = '" + std::string(499, 'a') + "'", "ki.console(a + a + 'b')", true},
        {"ki.variable a = '" + std::string(499, 'a') + "'", "ki.console(a + a)", false},
        {"ki.variable e = 2", "ki.pytha(-5 * e, 3)", true},  {"ki.variable e = 5", "ki.math.racine(e - 5)", false},
    };
    for (const Case& c : cases) {
        auto state = fresh_state();
        run_line(*state, c.set);
        std::vector<Finding> now = check_line_now(*state, c.line, 2);
        std::vector<Finding> in_file = findings_of(*fresh_state(), c.set + "\n" + c.line + "\n");
        std::string error = run_error(*state, c.line);
        ASSERT_EQ(error.empty(), !c.fails) << c.line;
        if (!c.fails) {
            EXPECT_TRUE(now.empty()) << c.line << ": " << now.front().message;
            EXPECT_TRUE(in_file.empty()) << c.line << ": " << in_file.front().message;
            continue;
        }
        for (const std::vector<Finding>& found : {now, in_file}) {
            ASSERT_EQ(found.size(), 1u) << c.line;
            EXPECT_EQ(found.front().severity, Severity::warning) << c.line;
            EXPECT_EQ(found.front().message.substr(0, error.size()), error) << c.line;
        }
    }
}

// Each field's words give its limit: a size changed without its message fails here.
TEST(Signature, FieldMessagesStateTheirLimit) {
    auto check = [](const Parameter& parameter) {
        if (parameter.size == 0) return;
        ASSERT_NE(parameter.too_long, nullptr) << parameter.name;
        EXPECT_NE(std::string(parameter.too_long).find("(" + std::to_string(parameter.size - 1) + " "),
                  std::string::npos)
            << parameter.too_long;
    };
    for (const Command& row : kivo_commands()) {
        if (row.signature == nullptr) continue;
        for (const Parameter& parameter : row.signature->parameters) check(parameter);
        for (const WordSignature& word : row.signature->by_word) {
            for (const Parameter& parameter : word.signature->parameters) check(parameter);
        }
    }
    for (const Parameter& shared :
         {VARIABLE_NAME_FIELD, VARIABLE_VALUE_FIELD, FUNCTION_NAME_FIELD, MODULE_PATH_FIELD, JOINED_TEXT_FIELD}) {
        check(shared);
    }
}

// What the language server's signature help reads: each row's arguments by name.
TEST(Signature, RowsNameTheirArguments) {
    auto state = fresh_state();
    const Command* pytha = find_command(*state, "ki.pytha(3, 4)");
    ASSERT_NE(pytha, nullptr);
    ASSERT_NE(pytha->signature, nullptr);
    EXPECT_EQ(call_form(pytha->name, *pytha->signature), "ki.pytha(a, b)");
    const Command* input = find_command(*state, "ki.input(x, 'q')");
    ASSERT_NE(input->signature, nullptr);
    EXPECT_EQ(input->signature->parameters[0].kind, ArgumentKind::written);
    EXPECT_STREQ(argument_kind_name(input->signature->parameters[0].kind), "variable écrite");
}

}  // namespace

namespace {

// The words a signature can make the run say.
std::vector<std::string> signature_messages(const Command& row, const Signature& signature) {
    std::vector<std::string> said;
    if (signature.arity != nullptr) said.push_back(std::string(row.name) + " nécessite " + signature.arity);
    for (const char* message : {signature.rule_message, signature.empty_message, signature.short_message}) {
        if (message != nullptr) said.emplace_back(message);
    }
    for (const Parameter& parameter : signature.parameters) {
        if (parameter.too_long != nullptr) said.emplace_back(parameter.too_long);
    }
    for (const WordSignature& word : signature.by_word) {
        for (std::string& message : signature_messages(row, *word.signature)) said.push_back(std::move(message));
    }
    return said;
}

}  // namespace

// The row is the documentation: each error a signature can raise is listed, in the same
// words, in its command's entry of docs/commandes.txt (whose examples the docs generator runs).
TEST(Signature, EveryArgumentErrorIsInTheCommandsEntry) {
    for (const Command& row : kivo_commands()) {
        if (row.signature == nullptr) continue;
        const HelpEntry* entry = find_help_entry(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        for (const std::string& message : signature_messages(row, *row.signature)) {
            bool listed = false;
            for (const HelpError& error : entry->errors) listed = listed || error.message == message;
            EXPECT_TRUE(listed) << row.name << ": " << message;
        }
        // A word its table lacks is a warning, the word written "…".
        for (const Parameter& parameter : row.signature->parameters) {
            if (parameter.lookup == nullptr) continue;
            std::string message = parameter.lookup->mark + parameter.lookup->missing("…");
            bool listed = false;
            for (const HelpError& error : entry->errors) listed = listed || (!error.red && error.message == message);
            EXPECT_TRUE(listed) << row.name << ": " << message;
        }
    }
}

// And the checker says each of them, in those words, on the line the entry gives as its
// example: what the documentation shows failing, kivo --verifier foresees.
TEST(Signature, TheCheckerForeseesEveryDocumentedArgumentError) {
    for (const Command& row : kivo_commands()) {
        if (row.signature == nullptr) continue;
        const HelpEntry* entry = find_help_entry(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        std::vector<std::string> messages = signature_messages(row, *row.signature);
        for (const HelpError& error : entry->errors) {
            if (std::find(messages.begin(), messages.end(), error.message) == messages.end()) continue;
            // (A text of 500 characters is described, not shown.)
            if (error.trigger.script.empty()) continue;
            std::string script;
            for (std::string line : error.trigger.script) {
                // "⟦50×a⟧" stands for 50 letters a, as in the reference.
                for (std::size_t at; (at = line.find("⟦")) != std::string::npos;) {
                    std::size_t times = line.find("×", at), close = line.find("⟧", at);
                    std::size_t count = std::stoul(line.substr(at + 3, times - at - 3));
                    std::string letter = line.substr(times + 2, close - times - 2);
                    std::string repeated;
                    for (std::size_t i = 0; i < count; ++i) repeated += letter;
                    line.replace(at, close + 3 - at, repeated);
                }
                script += line + "\n";
            }
            bool said = false;
            for (const Finding& finding : findings_of(*fresh_state(), script)) {
                said = said || (finding.severity == Severity::error && finding.line == error.trigger.script.size() &&
                                finding.message.compare(0, error.message.size(), error.message) == 0);
            }
            EXPECT_TRUE(said) << row.name << ": " << error.message << "\n" << script;
        }
    }
}
