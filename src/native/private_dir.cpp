/*
 * Makes temporary directories and deletes them, contents first. Each path is held twice, in its
 * object and in the platform's private_dirs list, so that an interrupted run can clear directories
 * whose destructors will not run. The destructor removes the path from both the disk and the list.
 */
#include "native/private_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/platform_state.h"

namespace {

// The entries must be files or links: unlinkat without a flag does not remove a subdirectory, and
// rmdir needs an empty directory.
void remove_dir(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

}  // namespace

PrivateDir::PrivateDir(const char* prefix, const char* parent) {
    if (parent == nullptr) {
        // A relative TMPDIR would put the directory in the working directory.
        const char* tmpdir = std::getenv("TMPDIR");
        parent = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
    }
    std::string pattern = std::string(parent) + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure nothing is listed and made_ stays false, so the destructor has nothing to delete.
    if (mkdtemp(buffer.data()) == nullptr) return;
    path_ = buffer.data();
    made_ = true;
    platform().private_dirs.push_back(path_);
}

PrivateDir::~PrivateDir() {
    if (!made_) return;
    remove_dir(path_);
    std::vector<std::string>& live_dirs = platform().private_dirs;
    for (auto it = live_dirs.begin(); it != live_dirs.end(); ++it) {
        if (*it == path_) {
            live_dirs.erase(it);
            break;
        }
    }
}

void remove_private_dirs() {
    std::vector<std::string>& live_dirs = platform().private_dirs;
    for (const std::string& path : live_dirs) remove_dir(path);
    live_dirs.clear();
}
