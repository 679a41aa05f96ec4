// A script that cannot be opened: its name, the folder searched, why, and the nearest
// script that is there; the system's reasons in French.
#include "app/missing_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "base/error_text.h"

namespace {

// Each test runs inside its own new folder under /tmp, because the paths handed to
// missing_script_note are relative and its answer names the folder searched. The folder holds two
// scripts, one of them in a subfolder, and a .kim module as a decoy.
class MissingScript : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kivo_missing_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The starting directory is saved before chdir, as TearDown needs it to get back.
        ASSERT_NE(getcwd(before_, sizeof before_), nullptr);
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        std::ofstream("mon_script.ki") << "ki.console('a')\n";
        std::ofstream("module.kim") << "";
        mkdir("exos", 0700);
        std::ofstream("exos/jeu.ki") << "";
    }
    // rmdir removes empty directories only, so the files go before the folders that hold them, and
    // the process leaves folder_ before deleting it.
    void TearDown() override {
        unlink("exos/jeu.ki");
        rmdir("exos");
        unlink("module.kim");
        unlink("mon_script.ki");
        ASSERT_EQ(chdir(before_), 0);
        rmdir(folder_.c_str());
    }
    std::string folder_;
    char before_[4096] = {};
};

TEST_F(MissingScript, SaysTheFolderAndTheNearestScript) {
    // said is a std::string because the expected sentences are joined at run time with the random
    // folder name.
    struct Row {
        const char* path;
        int error;
        std::string said;
    };
    const Row rows[] = {
        {"mon_scrip.ki", ENOENT,
         "tapez kivo mon_script.ki : mon_scrip.ki n'existe pas dans le dossier " + folder_ +
             ", le script au nom le plus proche est mon_script.ki"},
        {"exos/jue.ki", ENOENT,
         "tapez kivo exos/jeu.ki : jue.ki n'existe pas dans le dossier " + folder_ +
             "/exos, le script au nom le plus proche est jeu.ki"},
        // A module is not a script to run; nothing near: the next step.
        {"modul.ki", ENOENT,
         "modul.ki n'existe pas dans le dossier " + folder_ + " : vérifiez son nom, ou allez dans le dossier du script avec cd"},
        {"exos", 0, "exos n'est pas un fichier ordinaire (un dossier ?) : donnez le nom d'un script .ki"},
        {"mon_script.ki", EACCES,
         "impossible d'ouvrir mon_script.ki dans le dossier " + folder_ +
             " : accès refusé (les droits du fichier ne le permettent pas)"},
    };
    // The errno is passed in by hand, so the EACCES row needs no unreadable file: mon_script.ki
    // exists and can be opened here.
    for (const Row& row : rows) EXPECT_EQ(missing_script_note(row.path, row.error), row.said) << row.path;
}

TEST(ErrorText, TheSystemsReasonsInFrench) {
    EXPECT_EQ(error_text(ENOENT), "ce fichier ou ce dossier n'existe pas");
    EXPECT_EQ(error_text(ENOSPC), "plus de place sur le disque");
    // No system error has a negative number, so this takes the fallback that shows the number
    // itself.
    EXPECT_EQ(error_text(-7), "erreur du système -7");
}

}  // namespace
