#include <gtest/gtest.h>

#include <string>

#include "commands/simulations.h"

namespace {

std::string shells(int electrons) {
    int counts[4];
    int shown = shell_configuration(electrons, counts);
    std::string text;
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
            ASSERT_NE(found, nullptr) << "'" << c.text << "'";
            EXPECT_STREQ(found->nom, c.expected) << "'" << c.text << "'";
        }
    }
}

TEST(AtomTable, NeutralAtomsInIncreasingOrder) {
    for (int k = 0; k < ELEMENT_COUNT; ++k) {
        EXPECT_EQ(elements[k].electrons, elements[k].protons) << elements[k].nom;
        if (k > 0) {
            EXPECT_GT(elements[k].protons, elements[k - 1].protons) << elements[k].nom;
        }
    }
}

TEST(AtomTable, EveryRecordInOrderAndFoundByNameAndSymbol) {
    const Element expected[ELEMENT_COUNT] = {
        {"Hydrogene", "H", 1, 0, 1, "Gaz le plus léger, inflammable"},
        {"Helium", "He", 2, 2, 2, "Gaz noble, très stable"},
        {"Lithium", "Li", 3, 4, 3, "Métal alcalin, très réactif"},
        {"Carbone", "C", 6, 6, 6, "Base de la vie organique"},
        {"Azote", "N", 7, 7, 7, "Gaz inerte, 78% de l'atmosphère"},
        {"Oxygene", "O", 8, 8, 8, "Vital pour la respiration"},
        {"Fluor", "F", 9, 10, 9, "Halogène très réactif"},
        {"Neon", "Ne", 10, 10, 10, "Gaz noble, éclairage"},
        {"Sodium", "Na", 11, 12, 11, "Métal alcalin, forme le sel"},
        {"Magnesium", "Mg", 12, 12, 12, "Métal léger, alliages"},
        {"Aluminium", "Al", 13, 14, 13, "Métal léger, anti-corrosion"},
        {"Silicium", "Si", 14, 14, 14, "Semi-conducteur, électronique"},
        {"Phosphore", "P", 15, 16, 15, "Essentiel pour l'ADN"},
        {"Soufre", "S", 16, 16, 16, "Forme des ponts disulfure"},
        {"Chlore", "Cl", 17, 18, 17, "Désinfectant, forme HCl"},
        {"Argon", "Ar", 18, 22, 18, "Gaz noble, soudage"},
        {"Potassium", "K", 19, 20, 19, "Électrolyte important"},
        {"Calcium", "Ca", 20, 20, 20, "Os et dents"},
        {"Fer", "Fe", 26, 30, 26, "Métal de construction"},
        {"Cuivre", "Cu", 29, 35, 29, "Conducteur électrique"},
        {"Zinc", "Zn", 30, 35, 30, "Anti-corrosion, galvanisation"},
        {"Argent", "Ag", 47, 61, 47, "Métal précieux, conducteur"},
        {"Or", "Au", 79, 118, 79, "Métal précieux, inoxydable"},
        {"Mercure", "Hg", 80, 121, 80, "Métal liquide toxique"},
        {"Plomb", "Pb", 82, 125, 82, "Métal lourd toxique"},
        {"Uranium", "U", 92, 146, 92, "Radioactif, énergie nucléaire"},
    };
    for (int k = 0; k < ELEMENT_COUNT; ++k) {
        const Element& want = expected[k];
        const Element& have = elements[k];
        EXPECT_STREQ(have.nom, want.nom) << "record " << k;
        EXPECT_STREQ(have.symbole, want.symbole) << "record " << k;
        EXPECT_EQ(have.protons, want.protons) << want.nom;
        EXPECT_EQ(have.neutrons, want.neutrons) << want.nom;
        EXPECT_EQ(have.electrons, want.electrons) << want.nom;
        EXPECT_STREQ(have.proprietes, want.proprietes) << want.nom;
        EXPECT_EQ(find_element(want.nom), &have) << want.nom;
        EXPECT_EQ(find_element(want.symbole), &have) << want.symbole;
    }
}

}  // namespace
