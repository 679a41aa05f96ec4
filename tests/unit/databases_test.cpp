#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/databases.h"
#include "test_state.h"

namespace {

class Databases : public testing::Test {
protected:
    std::unique_ptr<State> state = fresh_state();

    std::string run(std::string line) { return run_handler(*state, line); }
};

TEST(DatabaseId, Rule) {
    struct Case {
        const char* id;
        int valid;
    } cases[] = {
        {"1234abcd", 1}, {"ab12cd34", 1}, {"1234ab!!", 1}, {"1234 b c", 1},
        {"1234\xc3\xa9" "ab", 1},  // the accented letter is two bytes of "other"
        {"123abcde", 0},           // three digits
        {"1234567a", 0},           // one letter
        {"12345678", 0},
        {"1234abc", 0},            // seven bytes
        {"1234abcde", 0},          // nine bytes
        {"1234\xc3\xa9" "a!", 0},  // one ASCII letter only
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(validate_db_id(c.id), c.valid) << "id: " << c.id;
}

const std::string not_found = "\033[31mERREUR KIVO: Base de données non trouvée\033[0m\n";

// The statement reader caps lines below the data field, but the handler must not
// rely on its caller for that.
TEST_F(Databases, DataLongerThanTheFieldIsRefused) {
    std::string fits(DB_DATA_SIZE - 1, 'x');
    run("ki.db(1234abcd, " + fits + ")");
    EXPECT_NE(run("ki.send.db(1234abcd)").find("Données: " + fits + "\n"), std::string::npos);

    EXPECT_EQ(run("ki.db(5678abcd, " + fits + "y)"),
              "\033[31mERREUR KIVO: Données trop longues pour la base de données (2499 caractères au "
              "maximum)\033[0m\n");
    EXPECT_EQ(run("ki.send.db(5678abcd)"), not_found);
}

// Slots are never reused: an identifier created twice is found in its first live
// slot, and a deleted slot still counts against the limit.
TEST_F(Databases, DeletedSlotsKeepTheirPlace) {
    run("ki.db(1234abcd, un)");
    run("ki.db(1234abcd, deux)");
    EXPECT_NE(run("ki.send.db(1234abcd)").find("Données: un\n"), std::string::npos);
    run("ki.supp.db(1234abcd)");
    EXPECT_NE(run("ki.send.db(1234abcd)").find("Données: deux\n"), std::string::npos);
    run("ki.supp.db(1234abcd)");
    EXPECT_EQ(run("ki.send.db(1234abcd)"), not_found);

    for (std::size_t slot = 2; slot < MAX_DATABASES; ++slot) {
        std::string printed = run("ki.db(" + std::to_string(1000 + slot) + "abcd, x)");
        EXPECT_NE(printed.find("✅ Base de données active!"), std::string::npos) << slot;
    }
    EXPECT_EQ(run("ki.db(9999abcd, x)"), "\033[31mERREUR KIVO: Trop de bases de données créées\033[0m\n");
}

}  // namespace
