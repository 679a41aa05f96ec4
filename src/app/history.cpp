#include "app/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/files.h"
#include "base/input.h"

namespace {

// Only the end of a huge file is read: the history keeps its last lines anyway.
constexpr off_t TAIL_BYTES = 4 * 1024 * 1024;

// The file's lines worth keeping (the last CAPACITY), and how many lines it holds.
// Read with stdio, not iostreams: those would bring their locale machinery into every
// start of the interpreter, a terminal's or not.
std::size_t read_history(std::FILE* file, std::deque<std::string>& lines) {
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && info.st_size > TAIL_BYTES) {
        std::string partial;
        // The first line from there is likely cut: dropped.
        if (fseeko(file, info.st_size - TAIL_BYTES, SEEK_SET) != 0 || !read_input_line(file, partial)) return 0;
    }
    std::size_t count = 0;
    std::string line;
    while (read_input_line(file, line)) {
        ++count;
        if (line.empty() || line.size() > LineHistory::LONGEST_LINE) continue;
        lines.push_back(line);
        if (lines.size() > LineHistory::CAPACITY) lines.pop_front();
    }
    return count;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

LineHistory::LineHistory(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    bool not_regular = false;
    std::FILE* file = open_regular_file(path_.c_str(), &not_regular);
    if (file == nullptr) {
        // A FIFO or a device where the file should be: not ours to write either.
        if (not_regular) path_.clear();
        return;
    }
    lines_in_file_ = read_history(file, lines_);
    std::fclose(file);
}

bool LineHistory::add(const std::string& line) {
    if (line.empty() || (!lines_.empty() && lines_.back() == line)) return false;
    lines_.push_back(line);
    if (lines_.size() > CAPACITY) lines_.pop_front();
    if (!path_.empty() && line.size() <= LONGEST_LINE) append(line);
    return true;
}

// Appends under an exclusive lock, so that another session's append or trim never
// interleaves. Past the cap the file is read again, under the same lock, and cut
// down to its last lines in place (a link to the file stays a link).
void LineHistory::append(const std::string& line) {
    // Non-blocking: a FIFO put there has no reader and would hold the open.
    int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        path_.clear();
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        path_.clear();
        return;
    }
    // Interrupted (Ctrl-C while another session holds the lock): this line is not saved.
    if (flock(fd, LOCK_EX) != 0) {
        close(fd);
        return;
    }
    if (!write_all(fd, line + "\n")) {
        close(fd);
        path_.clear();
        return;
    }
    ++lines_in_file_;
    if (lines_in_file_ >= CAPACITY) {
        std::deque<std::string> kept;
        std::FILE* file = open_regular_file(path_.c_str());
        if (file != nullptr) {
            lines_in_file_ = read_history(file, kept);
            std::fclose(file);
        }
        if (lines_in_file_ > CAPACITY) {
            std::string text;
            for (const std::string& entry : kept) text += entry + "\n";
            if (ftruncate(fd, 0) != 0 || !write_all(fd, text)) path_.clear();
            lines_in_file_ = kept.size();
        }
    }
    close(fd);
}

std::string default_history_path() {
    const char* home = std::getenv("HOME");
    // Relative, it would name a file in whatever folder the session starts in.
    if (home == nullptr || home[0] != '/') return "";
    return std::string(home) + "/.kivo_history";
}
