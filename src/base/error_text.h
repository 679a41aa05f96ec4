#pragma once
// The system's error numbers in French, for the messages a learner or a teacher reads
// ("fichier illisible : ce fichier n'existe pas"): the C library's own texts are in
// English whatever the language of the messages around them. Safe from any thread.
#include <string>

// The text of `error` (an errno value); a number the table does not know is said as
// "erreur du système N".
std::string error_text(int error);
