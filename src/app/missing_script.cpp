#include "app/missing_script.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>

#include "base/error_text.h"
#include "rules/names.h"

namespace {

// The folder a relative path is looked for in, as an absolute path; "" when unknown.
std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    // The folder as the learner's file manager shows it, without "..".
    if (char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    if (!folder.empty() && folder.front() == '/') return folder;
    std::vector<char> here(4096);
    if (getcwd(here.data(), here.size()) == nullptr) return folder;
    std::string absolute = here.data();
    if (!folder.empty() && folder != ".") absolute += (absolute == "/" ? "" : "/") + folder;
    return absolute;
}

// The names in `folder` that end with ".ki" (".kim" modules are not run).
std::vector<std::string> scripts_in(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!dir) return names;
    // A folder of thousands of files is not searched to its end.
    for (dirent* entry = readdir(dir.get()); entry != nullptr && names.size() < 10000; entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ki") == 0) names.push_back(name);
    }
    return names;
}

}  // namespace

std::string missing_script_note(const std::string& path, int error) {
    std::size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string folder = folder_of(path);
    std::string in_folder = folder.empty() ? "" : " dans le dossier " + folder;
    if (error == 0) return path + " n'est pas un fichier ordinaire (un dossier ?) : donnez le nom d'un script .ki";
    if (error != ENOENT) return "impossible d'ouvrir " + path + in_folder + " : " + error_text(error);
    std::vector<std::string> near = nearest_names(base, scripts_in(prefix.empty() ? "" : prefix.substr(0, std::max<std::size_t>(1, slash))));
    if (!near.empty() && near.front() != base) {
        return "tapez kivo " + prefix + near.front() + " : " + base + " n'existe pas" + in_folder +
               ", le script au nom le plus proche est " + near.front();
    }
    return base + " n'existe pas" + in_folder + " : vérifiez son nom, ou allez dans le dossier du script avec cd";
}
