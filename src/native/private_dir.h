#pragma once
// Directories of our own for the files that the C compiler reads and writes.
#include <string>

// A directory made with mkdtemp (mode 0700, a name nobody can predict), so that no
// other process, and no link planted in advance, can take the place of a file put
// there. Destroying it deletes whatever is in it, then the directory itself. While it
// exists it is also listed for remove_private_dirs.
class PrivateDir {
public:
    // Under `parent`; without one, under $TMPDIR when that is an absolute path, else /tmp.
    explicit PrivateDir(const char* prefix, const char* parent = nullptr);
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

    // False when the directory could not be made (errno tells why).
    bool made() const { return made_; }
    // The path of `name` inside the directory.
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool made_ = false;
};

// Removes every private directory still in existence (an interrupted run).
void remove_private_dirs();
