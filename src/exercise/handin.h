#pragma once
// A hand-in: the file a pupil gives back for an exercise (the page's « Rendre » makes
// it). It is the program unchanged after a header of comment lines, so that it still
// runs as a script:
//
//   # Rendu Kivo
//   # élève : Dupont Léa
//   # exercice : Saluer quelqu'un
//   # empreinte : 0123456789abcdef      (public_digest of the exercise)
//   # date : 2026-12-26 15:04
//   # dernier Vérifier : 1 test réussi sur 2
//   # Vérifier : 3
//   # indices vus : 2
//   # fichiers : outils.kim              (only when modules come with it)
//   # fin du rendu
//   ...the program...
//   # fichier rendu : outils.kim
//   #| each line of the module
//
// A module of the work follows the program as comment lines, one block per name
// the header lists, so a work of several files is one file too.
#include <string>
#include <vector>

#include "exercise/kex.h"

struct HandIn {
    std::string pupil;
    std::string title;
    std::string digest;
    std::string date;
    std::string last_check;  // what the last Vérifier said, "" when never pressed
    int checks = 0;          // Vérifier presses
    int hints = 0;           // hints seen
    std::string program;
    std::vector<ExerciseFile> modules;
};

// The header's first line: a file that starts with it is a hand-in.
inline constexpr const char* HANDIN_MARK = "# Rendu Kivo";

// True when `text` is a hand-in, with `handin` filled; false leaves it for a plain
// script. A header that never ends (no "# fin du rendu" in its first lines) is no
// hand-in: the file is graded as it is.
bool read_handin(const std::string& text, HandIn& handin);

// The file's text for `handin`: read_handin gives it back (a value's line breaks and
// control characters become spaces, since each is one comment line).
std::string write_handin(const HandIn& handin);

// The hand-in's file name, from the pupil and the exercise ("Dupont Léa", "03_saluer"
// gives "Dupont_Lea-03_saluer.ki"): accents folded, only letters, digits, '_' and '-'.
std::string handin_file_name(const std::string& pupil, const std::string& exercise);
