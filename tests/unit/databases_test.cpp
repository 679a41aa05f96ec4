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

// The statement reader caps lines below the data field, but the handler must not
// rely on its caller for that.
TEST_F(Databases, DataLongerThanTheFieldIsRefused) {
    std::string fits(DB_DATA_SIZE - 1, 'x');
    std::string printed = run("ki.db(1234abcd, " + fits + ")");
    EXPECT_EQ(state->databases.size(), 1u);
    EXPECT_EQ(std::strlen(state->databases[0].data), fits.size());

    printed = run("ki.db(5678abcd, " + fits + "y)");
    EXPECT_EQ(printed,
              "\033[31mERREUR KIVO: Données trop longues pour la base de données (2499 caractères au "
              "maximum)\033[0m\n");
    EXPECT_EQ(state->databases.size(), 1u);
    EXPECT_EQ(find_database(*state, "5678abcd"), -1);
}

TEST_F(Databases, LookupSkipsDeletedSlots) {
    run("ki.db(1234abcd, un)");
    run("ki.db(1234abcd, deux)");
    EXPECT_EQ(find_database(*state, "1234abcd"), 0);
    run("ki.supp.db(1234abcd)");
    EXPECT_EQ(state->databases[0].active, 0);
    EXPECT_STREQ(state->databases[0].id, "1234abcd");
    EXPECT_STREQ(state->databases[0].data, "");
    EXPECT_EQ(find_database(*state, "1234abcd"), 1);
    EXPECT_EQ(state->databases.size(), 2u);
}

}  // namespace
