#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

std::FILE* open_regular_file(const char* path, bool* not_regular) {
    if (not_regular != nullptr) *not_regular = false;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (not_regular != nullptr) *not_regular = true;
        close(fd);
        return nullptr;
    }
    // Regular files never block; the flag is dropped so that reads behave as usual.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}

std::optional<std::string> read_whole_file(const char* path) {
    std::FILE* file = open_regular_file(path);
    if (file == nullptr) return std::nullopt;
    std::optional<std::string> text = read_whole(file);
    std::fclose(file);
    return text;
}

std::optional<std::string> read_whole(std::FILE* file) {
    std::string text;
    // Room for the size the file says it has, so that the text is not grown by copies.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && info.st_size > 0) {
        text.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), MAX_WHOLE_FILE + 1));
    }
    char block[64 * 1024];
    std::size_t got = 0;
    // One byte past the cap is enough to know the file is longer.
    while (text.size() <= MAX_WHOLE_FILE && (got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    if (std::ferror(file) != 0 || text.size() > MAX_WHOLE_FILE) return std::nullopt;
    return text;
}

std::string beside_program(const char* relative) {
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return "";
    exe[length] = '\0';
    std::string folder(exe);
    folder.erase(folder.find_last_of('/') + 1);
    char resolved[PATH_MAX];
    if (realpath((folder + relative).c_str(), resolved) == nullptr) return "";
    return resolved;
}
