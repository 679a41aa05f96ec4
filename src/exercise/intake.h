#pragma once
// Taking in a class for kivo --corriger: the paths a teacher names (scripts, hand-ins,
// folders searched to any depth, .zip archives of a school platform's export) become
// the copies to grade, each with the pupil it belongs to, and the files left aside,
// each with its reason. Nothing behind a symbolic link is read: a link is a copy of
// its own, reported as such.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The most of one script that is read; no learner's script comes near it.
inline constexpr std::size_t MAX_SCRIPT_BYTES = std::size_t{1} << 20;
// The most of a .kex that is read (the page's reader has the same).
inline constexpr std::size_t MAX_EXERCISE_BYTES = 16 * MAX_SCRIPT_BYTES;
// An archive is read in memory: past these, the rest of it is left aside.
inline constexpr std::size_t MAX_ARCHIVE_ENTRIES = 10000;
inline constexpr std::size_t MAX_ARCHIVE_BYTES = std::size_t{256} << 20;
// Folders deeper than this are not searched (a loop of bind mounts, a hostile tree).
inline constexpr int MAX_FOLDER_DEPTH = 32;

struct ClassFile {
    std::string path;        // as shown: "copies/Dupont Lea/saluer.ki", "classe.zip:Dupont Lea/saluer.ki"
    std::string pupil;       // the pupil's folder, else the file's name without its extension
    std::string text;        // the file's bytes, when read
    std::string unreadable;  // why it is not graded (a row at 0), or empty
    bool ki_txt = false;     // named *.ki.txt: an extension hidden by Windows
    bool link = false;       // a symbolic (or hard, in an archive) link: nothing behind it is read
    bool in_archive = false; // read already, from the archive's entry
};

struct SkippedFile {
    std::string path;
    std::string reason;
};

// One entry of a .zip as a reader gives it; what it means (inside or not, a copy, a
// link, left aside) is decided by the intake, the same for every reader.
struct ArchiveEntry {
    std::string name;
    bool directory = false;
    bool link = false;
    bool regular = false;
    std::string data;         // read only when archive_entry_to_read, to MAX_SCRIPT_BYTES + 1 at most
    bool unreadable = false;  // its data could not be read (encrypted, damaged)
};
// Why a reader left the rest of an archive aside.
enum class ArchiveStop { none, entries, bytes, damaged };  // past MAX_ARCHIVE_ENTRIES, MAX_ARCHIVE_BYTES
struct ArchiveRead {
    std::vector<ArchiveEntry> entries;
    ArchiveStop stopped = ArchiveStop::none;
};
// Whether a reader reads an entry's data: a script's name (*.ki, *.ki.txt).
bool archive_entry_to_read(const std::string& name);

struct Intake {
    std::vector<ClassFile> copies;
    std::vector<SkippedFile> skipped;
    std::size_t hidden = 0;  // entries whose name starts with '.', or __MACOSX: never copies
    // The reader of a .zip for a host without libarchive (the page's, which unzips in
    // the browser); false when it cannot be read. Empty: libarchive, when built with it.
    std::function<bool(const std::string& path, ArchiveRead& read)> read_archive;
};

// The whole of a regular file of at most `limit` bytes, or false with `reason` set (in
// French, for the row). Called before any thread starts: strerror is not for threads.
bool read_class_file(const std::string& path, std::size_t limit, std::string& text, std::string& reason);

// Adds what `path`, as the teacher named it, holds. A file named on the command line
// is a copy whatever its name (one that is not a script is a row saying so); in a
// folder or an archive, only *.ki and *.ki.txt are copies and the rest is skipped.
void take_in(const std::string& path, Intake& intake);

// The pupil a folder or file name stands for: "Dupont Lea_123_assignsubmission_file_"
// (a school platform's export) is "Dupont Lea", "dupont.ki.txt" is "dupont".
std::string pupil_from_name(const std::string& name);
