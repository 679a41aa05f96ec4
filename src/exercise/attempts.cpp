#include "exercise/attempts.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Enough for every exercise of a year; the oldest entries go first.
constexpr std::size_t MAX_ENTRIES = 500;
// Past the last hint a count only needs to stay there: the file is text anyone may
// edit, so what is read is kept between 0 and this, and a count never overflows.
constexpr long MAX_COUNT = 1000000;

int read_count(const std::string& text) {
    return static_cast<int>(std::clamp(std::strtol(text.c_str(), nullptr, 10), 0L, MAX_COUNT));
}

std::string state_folder() {
    const char* state_home = std::getenv("XDG_STATE_HOME");
    if (state_home != nullptr && state_home[0] == '/') return std::string(state_home) + "/kivo";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    return std::string(home) + "/.local/state/kivo";
}

// Makes the folder and any missing parent, private to the user.
bool make_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat info {};
        // Another check may make it at the same moment.
        if (stat(part.c_str(), &info) != 0 && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

// Held for the whole read, count and rename: two checks that end at once would each read
// the old list and the last rename would drop the other's entry. The lock is a file of
// its own, since the rename replaces the list's inode; it is let go with the descriptor.
struct ListLock {
    int fd = -1;
    explicit ListLock(const std::string& path) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~ListLock() {
        if (fd >= 0) close(fd);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

}  // namespace

int record_attempt(const std::string& exercise_path, bool passed) {
    char resolved[PATH_MAX];
    std::string key = realpath(exercise_path.c_str(), resolved) != nullptr ? resolved : exercise_path;
    std::string folder = state_folder();
    // One line per exercise: a path with a newline has no line of its own.
    if (folder.empty() || key.find('\n') != std::string::npos) return passed ? 0 : 1;
    std::string file = folder + "/indices";
    // Without the folder there is no lock either: the count is then the first one.
    if (!make_folders(folder)) return passed ? 0 : 1;
    ListLock lock(file + ".verrou");

    std::vector<std::pair<int, std::string>> entries;
    int count = 0;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string path = line.substr(tab + 1);
        int value = read_count(line.substr(0, tab));
        if (path == key) {
            count = value;
        } else if (value > 0) {
            entries.emplace_back(value, path);
        }
    }
    count = passed ? 0 : std::min(count + 1, static_cast<int>(MAX_COUNT));
    if (count > 0) entries.emplace_back(count, key);
    while (entries.size() > MAX_ENTRIES) entries.erase(entries.begin());

    // Written aside, then renamed over: a check stopped half-way leaves the old file whole.
    std::string pattern = file + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = mkstemp(temporary.data());
    if (fd < 0) return count;
    std::FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        close(fd);
        unlink(temporary.data());
        return count;
    }
    for (const auto& [value, path] : entries) std::fprintf(out, "%d\t%s\n", value, path.c_str());
    bool written = std::fclose(out) == 0;
    if (!written || std::rename(temporary.data(), file.c_str()) != 0) unlink(temporary.data());
    return count;
}
