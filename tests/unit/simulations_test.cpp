/*
 * Checks how electrons spread over shells, how an element is looked up from typed text, and what
 * the element table must keep true. The shell counts are joined into one string so that a case
 * fits on a line. The lookup is compared with fixed names first, then run over the whole table.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/simulations.h"

namespace {

std::string shells(int electrons) {
    // Room for four shells, 2 + 8 + 18 + 32 = 60 electrons: 61 and 92 must give the same text as
    // 60.
    int counts[4];
    int shown = shell_configuration(electrons, counts);
    std::string text;
    // A space follows each count, the last included, so the expected texts end with one; no shell
    // gives "".
    for (int k = 0; k < shown; ++k) text += std::to_string(counts[k]) + " ";
    return text;
}

TEST(AtomShells, FillInOrderAndStopAfterFour) {
    struct Case {
        int electrons;
        const char* expected;
    } cases[] = {
        {0, ""},           {1, "1 "},          {2, "2 "},           {3, "2 1 "},
        {10, "2 8 "},      {11, "2 8 1 "},     {28, "2 8 18 "},     {29, "2 8 18 1 "},
        {60, "2 8 18 32 "}, {61, "2 8 18 32 "}, {92, "2 8 18 32 "},
    };
    for (const Case& c : cases) EXPECT_EQ(shells(c.electrons), c.expected) << c.electrons << " electrons";
}

TEST(AtomLookup, NameOrSymbolWithAsciiCaseFolding) {
    struct Case {
        const char* text;
        const char* expected;  // nom of the element found, nullptr when none
    } cases[] = {
        {"Fer", "Fer"},       {"FER", "Fer"},     {"fe", "Fer"},    {"Au", "Or"},
        {"or", "Or"},         {"u", "Uranium"},   {"H", "Hydrogene"},
        {"Hydrogène", nullptr},                   // accented letters are not folded
        {"HYDROGENE", "Hydrogene"},
        {"Fe ", nullptr},     {" Fe", nullptr},   {"F", "Fluor"},   {"Fer2", nullptr},
        {"", nullptr},        {"X", nullptr},
    };
    for (const Case& c : cases) {
        const Element* found = find_element(c.text);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << "'" << c.text << "'";
        } else {
            // ASSERT, since the next line reads through the pointer.
            ASSERT_NE(found, nullptr) << "'" << c.text << "'";
            EXPECT_STREQ(found->nom, c.expected) << "'" << c.text << "'";
        }
    }
}

TEST(AtomTable, NeutralAtomsInIncreasingOrder) {
    for (int k = 0; k < ELEMENT_COUNT; ++k) {
        EXPECT_EQ(elements[k].electrons, elements[k].protons) << elements[k].nom;
        if (k > 0) {
            // Strictly greater, so a repeated element fails as well as a misplaced one.
            EXPECT_GT(elements[k].protons, elements[k - 1].protons) << elements[k].nom;
        }
    }
}

// The lookup takes the first match, so an element whose name or symbol an earlier
// one also answers to (a symbol equal to another's name, say) could never be shown.
TEST(AtomTable, EveryElementIsFoundByItsNameAndItsSymbol) {
    // By reference: the addresses are compared, and a copy would have its own.
    for (const Element& element : elements) {
        EXPECT_EQ(find_element(element.nom), &element) << element.nom;
        EXPECT_EQ(find_element(element.symbole), &element) << element.symbole;
    }
}

}  // namespace
