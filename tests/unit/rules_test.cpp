/*
 * Checks the rules that read a line of script as plain text: what opens or closes a block, where
 * an operator or comparison stands, how joined pieces, calls and definitions split, and which
 * names are valid. The functions are called directly on strings and no command runs. Positions are
 * byte offsets. Many cases are malformed lines, whose exact reading is fixed here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/line.h"

namespace {

// The position given when no operator or comparison is found.
constexpr std::size_t none = std::string_view::npos;

TEST(Rules, BlockLineBeforeAnyRow) {
    // Quotes do not hide a brace: the '}' inside ki.console's text closes a block. An opening
    // brace counts only with ki.alors or ki.autre, so the ki.for line is none.
    struct Case {
        const char* line;
        BlockLine kind;
    } cases[] = {
        {"ki.alors {", BlockLine::opens_then},
        {"} ki.autre {", BlockLine::opens_else},
        // ki.alors is looked for first, wherever it is.
        {"ki.autre { ki.alors", BlockLine::opens_then},
        {"ki.console('{') ki.autre", BlockLine::opens_else},
        {"ki.alors", BlockLine::none},
        {"ki.console('{')", BlockLine::none},
        {"ki.console('}')", BlockLine::closes},
        {"ki.for(i, 1, 3) {", BlockLine::none},
        {"}", BlockLine::closes},
    };
    for (const Case& c : cases) EXPECT_EQ(block_line(c.line, shape_of(c.line)), c.kind) << c.line;
    // An array, because trim_and_scan edits the line in place. The length is the trimmed one:
    // eight bytes for ki.alors, a blank and the brace.
    char line[] = " \t ki.alors {  ";
    LineShape shape = trim_and_scan(line);
    EXPECT_STREQ(line, "ki.alors {");
    EXPECT_EQ(shape.length, 10u);
    EXPECT_TRUE(shape.opens_block);
    EXPECT_FALSE(shape.closes_block);
}

TEST(Rules, OneOperationOneComparison) {
    // A sign is not an operation: in "-1 + -2" the operator is the '+' at 3. The first operator
    // from the left is given, without precedence, and several is true when another follows.
    struct Case {
        const char* expression;
        std::size_t op;
        bool several;
    } cases[] = {
        {"2 + 3", 2, false}, {"-1 + -2", 3, false}, {"2 + 3 * 4", 2, true}, {"-5", none, false},
        {"a-b", 1, false},   {"", none, false},     {"2 * -3 - 1", 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(operator_at(c.expression), c.op) << c.expression;
        EXPECT_EQ(several_operations(c.expression), c.several) << c.expression;
    }
    // A lone "==" is no comparison, while "x >" is one even with nothing on its right.
    struct Comparing {
        const char* condition;
        std::size_t at;
        std::size_t length;
    } comparisons[] = {
        {"a < b >= c", 6, 2},  // ">=" anywhere first
        {"a <= b < c", 2, 2},  {"a > b < c", 2, 1}, {"x == 1", none, 0}, {"x >", 2, 1},
    };
    for (const Comparing& c : comparisons) {
        Comparison found = comparison_at(c.condition);
        EXPECT_EQ(found.at, c.at) << c.condition;
        EXPECT_EQ(found.length, c.length) << c.condition;
    }
}

TEST(Rules, ConsolePiecesAsTheJoinReadsThem) {
    std::vector<std::string> seen;
    // Returning true goes on to the next piece. The text is copied into a string with a mark for
    // quoted or not, so that an empty text and an empty name stay distinct in the list.
    for_each_console_piece("'Bonjour' + nom ++  + '' + ' ", [&](const ConsolePiece& piece) {
        seen.push_back((piece.quoted ? "text:" : "name:") + std::string(piece.text));
        return true;
    });
    // An empty piece between two '+' is skipped; one of blanks is the empty name; a
    // lone quote is an empty text.
    EXPECT_EQ(seen, (std::vector<std::string>{"text:Bonjour", "name:nom", "name:", "text:", "text:"}));
}

TEST(Rules, CallsModulesAndPackages) {
    // The arguments run from the first '(' to the last ')', so the inner ')' and the blanks stay
    // in them.
    CallParts call = call_parts("  kiv.salut ( 1, 2) ) ");
    EXPECT_EQ(call.name, "kiv.salut");
    EXPECT_EQ(call.arguments, " 1, 2) ");
    CallParts bare = call_parts("kiv.salut ");
    EXPECT_EQ(bare.name, "kiv.salut");
    EXPECT_TRUE(bare.arguments.empty());
    EXPECT_EQ(c_name_of("kiv.package.bonjour"), "kiv_package_bonjour");

    // The definition is found anywhere in the line, even after a '#', but its name must start with
    // "kiv.".
    EXPECT_TRUE(is_definition_line("# ki.fonction(kiv.a, 'x')"));
    EXPECT_FALSE(is_definition_line("ki.fonction(a, 'x')"));
    std::string_view name, code;
    ASSERT_TRUE(definition_parts("ki.fonction( kiv.a , 'ki.math(1); x' )", name, code));
    EXPECT_EQ(name, "kiv.a");
    EXPECT_EQ(code, "ki.math(1); x");
    // A lone quote is accepted as empty code; a missing second argument, or a ')' found only
    // before the '(', is refused.
    ASSERT_TRUE(definition_parts("ki.fonction(kiv.b, ')", name, code));
    EXPECT_EQ(code, "");
    EXPECT_FALSE(definition_parts("ki.fonction(kiv.c)", name, code));
    EXPECT_FALSE(definition_parts(") ki.fonction(kiv.c, 'x'", name, code));

    // The second argument limits the name's size: the last case has 12 + 40 = 52 bytes and gives
    // nothing. The return type and the '(' are needed too.
    EXPECT_EQ(package_function_in("int kiv_package_somme(int a) {", 50), "kiv_package_somme");
    EXPECT_EQ(package_function_in("char* kiv_package_nom(void);", 50), "kiv_package_nom");
    EXPECT_EQ(package_function_in("long kiv_package_x(void)", 50), "");
    EXPECT_EQ(package_function_in("void kiv_package_x", 50), "");
    EXPECT_EQ(package_function_in("void kiv_package_" + std::string(40, 'n') + "()", 50), "");
}

TEST(Rules, VariableNamesRowsAndColours) {
    // The command is 11 bytes long. In the last case below, dropping 11 bytes from the start of "x
    // ki.variable " leaves "le " and, once trimmed, "le".
    EXPECT_EQ(variable_name("ki.variable  nom ", "ki.variable"), "nom");
    EXPECT_EQ(variable_name("  nom ", "ki.variable"), "nom");
    // Wherever the name holds the command, as many bytes go from its start.
    EXPECT_EQ(variable_name("x ki.variable ", "ki.variable"), "le");
    // Only the bare prefix, with nothing after its dot, is a catch-all.
    EXPECT_TRUE(is_catch_all_name("ki."));
    EXPECT_TRUE(is_catch_all_name("kiv."));
    EXPECT_FALSE(is_catch_all_name("ki.console"));
    // Colour names are case-sensitive, and a name without a sequence gives null.
    EXPECT_STREQ(color_sequence("GREEN"), "\033[32m");
    EXPECT_EQ(color_sequence("green"), nullptr);
    EXPECT_EQ(color_sequence("DEFAULT"), nullptr);
    // rfind from position 0 gives 0 only if the list starts with these names.
    EXPECT_EQ(color_names().rfind("RED, GREEN, ", 0), 0u);
}

}  // namespace
