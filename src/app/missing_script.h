#pragma once
// What a learner reads when `kivo mon_scrip.ki` cannot open the script: the file as
// named, the folder it was looked for in, why it could not be opened, and the nearest
// name of a script that is there ("vous vouliez dire mon_script.ki ?").
#include <string>

// `error` is the errno of the failed opening (0 for a file that is not a regular one).
std::string missing_script_note(const std::string& path, int error);
