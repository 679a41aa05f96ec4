/*
 * Turns one path into rows of an Intake: copies to grade, or skipped files with a French reason.
 * take_in picks the route, take_folder walks a tree and hands each .zip it meets to take_archive,
 * and both add to the same Intake, so several paths can be taken in one after another. Scripts on
 * disk are only listed here, without their text, while those of an archive get theirs at once.
 * Whatever the route, the pupil comes from the path below the named folder or archive, through
 * pupil_of and pupil_from_name.
 */
#include "exercise/intake.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error_text.h"
#include "base/files.h"

#ifdef KIVO_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#endif

namespace {

// The length test comes first because the sizes are unsigned: for "a" and ".zip", 1 - 4 would wrap
// round and compare would throw.
bool ends_with(const std::string& text, const char* suffix) {
    std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The last part of a path: "a/b/c.ki" is "c.ki".
std::string base_name(const std::string& path) {
    // The search starts one character before the end, so a closing '/' is not taken for the
    // separator. For "copies/Lea/" (11 characters) it starts at 9 and finds the slash at 6, which
    // gives "Lea/", and the '/' is then popped. A lone "/" gives an empty name.
    std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// An empty name counts as hidden too, so a caller that cuts a path into parts must set the empty
// ones aside first, as take_archive does.
bool hidden_name(const std::string& name) {
    return name.empty() || name[0] == '.' || name == "__MACOSX";
}

bool script_name(const std::string& name) {
    return ends_with(name, ".ki") || ends_with(name, ".ki.txt");
}

// Adds no second '/' when the folder was typed with one at its end, so the paths shown in the rows
// stay as the teacher would write them.
std::string joined_path(const std::string& folder, const std::string& name) {
    return folder + (ends_with(folder, "/") ? "" : "/") + name;
}

// `relative` is the path below the folder or archive the teacher named: its first
// part names the pupil when it is a folder, else the file does.
std::string pupil_of(const std::string& relative) {
    std::size_t slash = relative.find('/');
    return pupil_from_name(slash == std::string::npos ? relative : relative.substr(0, slash));
}

// `path` is what the row shows and what decides ki_txt; `relative` serves only to find the pupil.
// No file is opened, and text stays empty.
ClassFile copy_of(const std::string& path, const std::string& relative) {
    ClassFile file;
    file.path = path;
    file.pupil = pupil_of(relative);
    file.ki_txt = ends_with(path, ".ki.txt");
    return file;
}

// Setting `unreadable` is what makes this a row without a grade: the link still counts as a copy
// of the pupil, and its target is never opened.
ClassFile link_copy(const std::string& path, const std::string& relative) {
    ClassFile file = copy_of(path, relative);
    file.link = true;
    file.unreadable = "lien symbolique : rien n'est corrigé derrière un lien (donnez le fichier lui-même)";
    return file;
}

// `relative_prefix` is the archive's own path below the named folder, closed by a '/' ("Dupont
// Lea/tp.zip/"), or empty when the teacher named the archive itself. Declared here because
// take_folder calls it.
void take_archive(const std::string& path, const std::string& relative_prefix, Intake& intake);

// `folder` is the path to open, `relative` the same place seen from the folder the teacher named,
// empty at the top. They grow together on the way down, so that the first part of `relative` stays
// the pupil's folder however deep the script lies.
void take_folder(const std::string& folder, const std::string& relative, int depth, Intake& intake) {
    // The named folder is depth 0, so folders at depth 32 are still searched and one at 33 becomes
    // a skipped row.
    if (depth > MAX_FOLDER_DEPTH) {
        intake.skipped.push_back({folder, "dossier trop profond (plus de " + std::to_string(MAX_FOLDER_DEPTH) + " niveaux)"});
        return;
    }
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        intake.skipped.push_back({folder, "dossier illisible"});
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Tested before any lstat, so a hidden folder adds one to the count and its contents are
        // not visited.
        if (hidden_name(name)) {
            ++intake.hidden;
            continue;
        }
        names.push_back(name);
    }
    // All the names are held by now, so the folder is closed before the descent and a deep tree
    // keeps no chain of open directories. The sort is needed because readdir gives names in no set
    // order, and the rows must come out the same on each run.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = joined_path(folder, name);
        std::string below = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        // lstat describes the link itself where stat would describe its target, so the S_ISLNK
        // test below can work. It has to come before the folder test, or a link to a folder would
        // be walked.
        if (lstat(path.c_str(), &info) != 0) {
            intake.skipped.push_back({path, "disparu pendant la lecture"});
        } else if (S_ISLNK(info.st_mode)) {
            if (script_name(name)) {
                intake.copies.push_back(link_copy(path, below));
            } else {
                intake.skipped.push_back({path, "lien symbolique : rien n'est lu derrière un lien"});
            }
        } else if (S_ISDIR(info.st_mode)) {
            // The type is settled before the name is looked at: a folder called "tp.ki" is
            // searched like any other, not listed as a script.
            take_folder(path, below, depth + 1, intake);
        } else if (!S_ISREG(info.st_mode)) {
            intake.skipped.push_back({path, "pas un fichier ordinaire"});
        } else if (script_name(name)) {
            intake.copies.push_back(copy_of(path, below));
        } else if (ends_with(name, ".zip")) {
            take_archive(path, below + "/", intake);
        } else {
            intake.skipped.push_back({path, "pas un script .ki"});
        }
    }
}

// An entry's path must stay inside the archive: nothing absolute, no "..".
bool inside(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    // Compares whole parts, not substrings: "a/../b.ki" is refused, while "notes..ki" passes. A
    // name that ends in '/' leaves an empty last part, which is why the loop allows start == size.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// A single folder holding everything (a platform's "Devoir 3/" around the pupils'
// folders) is not a pupil.
std::string common_top(const std::vector<std::string>& names) {
    // Gives the shared first folder with its '/', or "" as soon as one name lies at the root or
    // starts with another folder. "Devoir 3/Lea/a.ki" and "Devoir 3/Max/b.ki" give "Devoir 3/".
    // Callers can cut top.size() characters from each name without a check, since all of them
    // begin with it.
    std::string top;
    for (const std::string& name : names) {
        std::size_t slash = name.find('/');
        if (slash == std::string::npos) return std::string();
        std::string first = name.substr(0, slash + 1);
        if (top.empty()) top = first;
        if (first != top) return std::string();
    }
    return top;
}

#ifdef KIVO_HAVE_LIBARCHIVE

// libarchive is loaded when a .zip is read, not linked in: with what it brings
// (libxml2, ICU, a second C++ library) its relocations cost every start of kivo ten
// times an empty script's run.
template <typename Function>
bool find_symbol(void* library, Function& function, const char* name) {
    // The type of `function` comes from the caller's pointer, so dlsym's untyped result takes the
    // signature declared in the headers.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Owns the loaded library and one read handle. `handle` is set only when every symbol was found,
// so a non-null handle means that all the pointers can be called. decltype names the functions
// without using them, so no link to the library is created.
struct LibArchive {
    decltype(&archive_read_new) read_new = nullptr;
    decltype(&archive_read_free) read_free = nullptr;
    decltype(&archive_read_support_format_zip) support_format_zip = nullptr;
    decltype(&archive_read_open_filename) open_filename = nullptr;
    decltype(&archive_read_next_header) next_header = nullptr;
    decltype(&archive_read_data) read_data = nullptr;
    decltype(&archive_entry_pathname) entry_pathname = nullptr;
    decltype(&archive_entry_filetype) entry_filetype = nullptr;
    decltype(&archive_entry_hardlink) entry_hardlink = nullptr;
    void* library = nullptr;
    archive* handle = nullptr;

    LibArchive() {
        // The versioned name is the one a runtime package installs; the plain one is a fallback,
        // usually present with the development files.
        library = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) library = dlopen("libarchive.so", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        bool complete = find_symbol(library, read_new, "archive_read_new") &&
                        find_symbol(library, read_free, "archive_read_free") &&
                        find_symbol(library, support_format_zip, "archive_read_support_format_zip") &&
                        find_symbol(library, open_filename, "archive_read_open_filename") &&
                        find_symbol(library, next_header, "archive_read_next_header") &&
                        find_symbol(library, read_data, "archive_read_data") &&
                        find_symbol(library, entry_pathname, "archive_entry_pathname") &&
                        find_symbol(library, entry_filetype, "archive_entry_filetype") &&
                        find_symbol(library, entry_hardlink, "archive_entry_hardlink");
        if (complete) handle = read_new();
    }
    ~LibArchive() {
        // The handle goes first: read_free is code inside the library, and calling it after
        // dlclose would jump into unmapped memory. Copying is deleted for a like reason, as two
        // owners would free twice.
        if (handle != nullptr) read_free(handle);
        if (library != nullptr) dlclose(library);
    }
    LibArchive(const LibArchive&) = delete;
    LibArchive& operator=(const LibArchive&) = delete;
};

// False when the file is not a readable .zip; `loaded` false when libarchive is not there.
bool read_zip(const std::string& path, ArchiveRead& read, bool& loaded) {
    LibArchive reader;
    loaded = reader.handle != nullptr;
    if (!loaded) return false;
    reader.support_format_zip(reader.handle);
    if (reader.open_filename(reader.handle, path.c_str(), 65536) != ARCHIVE_OK) return false;
    std::size_t total = 0;
    archive_entry* header = nullptr;
    while (true) {
        int status = reader.next_header(reader.handle, &header);
        if (status == ARCHIVE_EOF) break;
        // A warning still comes with a usable header, so the entry is kept. Any other status ends
        // the reading as damaged, and the entries already read are still handed on.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            read.stopped = ArchiveStop::damaged;
            break;
        }
        // Tested after a header was found, so an archive of exactly 10000 entries ends normally
        // and only a 10001st one sets the stop.
        if (read.entries.size() >= MAX_ARCHIVE_ENTRIES) {
            read.stopped = ArchiveStop::entries;
            break;
        }
        ArchiveEntry entry;
        const char* raw = reader.entry_pathname(header);
        entry.name = raw != nullptr ? raw : "";
        mode_t type = reader.entry_filetype(header);
        entry.directory = type == AE_IFDIR;
        // A hard link may carry the type of a regular file, so `regular` excludes links
        // explicitly; otherwise its data would be read as a script's.
        entry.link = type == AE_IFLNK || reader.entry_hardlink(header) != nullptr;
        entry.regular = type == AE_IFREG && !entry.link;
        // Other entries keep empty data and are passed over by the next header call, so `total`
        // counts the bytes of scripts alone.
        if (entry.regular && archive_entry_to_read(entry.name)) {
            // Read by pieces, so that a declared size cannot lie its way past the cap.
            char buffer[65536];
            la_ssize_t got = 0;
            while ((got = reader.read_data(reader.handle, buffer, sizeof buffer)) > 0) {
                entry.data.append(buffer, static_cast<std::size_t>(got));
                if (entry.data.size() > MAX_SCRIPT_BYTES) break;
            }
            // When the loop broke off at the cap, `got` is still positive: the entry is not
            // unreadable but too large, which take_archive sees from the size of its data.
            entry.unreadable = got < 0;
            total += entry.data.size();
        }
        read.entries.push_back(std::move(entry));
        // Tested after the push, so the entry that crosses the limit is itself kept and only those
        // after it are left out.
        if (total > MAX_ARCHIVE_BYTES) {
            read.stopped = ArchiveStop::bytes;
            break;
        }
    }
    return true;
}

#endif

// Works in two passes. The first decides what each entry is; the second names the pupils, which
// needs the folder common to all the entries and so cannot start before every name is known. A
// reader set in intake.read_archive replaces libarchive, and the decisions below are the same for
// both.
void take_archive(const std::string& path, const std::string& relative_prefix, Intake& intake) {
    ArchiveRead read;
    bool opened = false;
    if (intake.read_archive) {
        opened = intake.read_archive(path, read);
    } else {
#ifdef KIVO_HAVE_LIBARCHIVE
        bool loaded = true;
        opened = read_zip(path, read, loaded);
        if (!loaded) {
            intake.skipped.push_back({path, "archive .zip : libarchive n'est pas installée (paquet libarchive13) ; "
                                            "décompressez-la et donnez le dossier"});
            return;
        }
#else
        intake.skipped.push_back({path, "archive .zip : cette version de kivo ne les lit pas (construite sans libarchive) ; "
                                        "décompressez-la et donnez le dossier"});
        return;
#endif
    }
    if (!opened) {
        intake.skipped.push_back({path, "archive illisible (un .zip est attendu)"});
        return;
    }
    // A skipped entry is held back with the others instead of being reported at once: its name
    // counts for the common folder, and its row comes out in sorted order. For such an entry only
    // file.path is used.
    struct Entry {
        std::string name;
        ClassFile file;
        bool skipped = false;
        std::string reason;
    };
    std::vector<Entry> entries;
    for (ArchiveEntry& raw : read.entries) {
        const std::string& name = raw.name;
        if (raw.directory) continue;
        std::string shown = path + ":" + name;
        std::string leaf = base_name(name);
        Entry entry;
        entry.name = name;
        bool hidden = false;
        // Looks at every part, since a script may lie in a hidden folder: "__MACOSX/Lea/a.ki" is
        // hidden by its first part. Empty parts, as in "a//b.ki", hide nothing.
        for (std::size_t start = 0; start < name.size();) {
            std::size_t slash = name.find('/', start);
            std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!part.empty() && hidden_name(part)) hidden = true;
            start = slash == std::string::npos ? name.size() : slash + 1;
        }
        // This test must stay ahead of the hidden one: ".." starts with a dot, so "../a.ki" would
        // otherwise be merely counted as hidden, with no row to tell the teacher.
        if (!inside(name)) {
            entry.skipped = true;
            entry.reason = "chemin qui sort de l'archive : rien n'est lu";
        } else if (hidden) {
            ++intake.hidden;
            continue;
        } else if (raw.link) {
            if (script_name(leaf)) {
                entry.file = link_copy(shown, name);
                entry.file.in_archive = true;
            } else {
                entry.skipped = true;
                entry.reason = "lien : rien n'est lu derrière un lien";
            }
        } else if (!raw.regular) {
            entry.skipped = true;
            entry.reason = "pas un fichier ordinaire";
        } else if (ends_with(leaf, ".zip")) {
            entry.skipped = true;
            entry.reason = "archive dans une archive : décompressez-la d'abord";
        } else if (!script_name(leaf)) {
            entry.skipped = true;
            entry.reason = "pas un script .ki";
        } else {
            entry.file = copy_of(shown, name);
            entry.file.in_archive = true;
            // Each of these cases stays a copy, so the pupil keeps a row that says why nothing was
            // graded. The shift by 20 turns bytes into Mo: 1048576 shows as 1.
            if (raw.unreadable) {
                entry.file.unreadable = "fichier illisible dans l'archive (chiffré ou abîmé)";
            } else if (raw.data.size() > MAX_SCRIPT_BYTES) {
                entry.file.unreadable = "fichier trop gros (plus de " + std::to_string(MAX_SCRIPT_BYTES >> 20) + " Mo)";
            } else {
                entry.file.text = std::move(raw.data);
            }
        }
        if (entry.skipped) entry.file.path = shown;
        entries.push_back(std::move(entry));
    }
    switch (read.stopped) {
    case ArchiveStop::none: break;
    case ArchiveStop::entries:
        intake.skipped.push_back({path, "plus de " + std::to_string(MAX_ARCHIVE_ENTRIES) + " fichiers : la suite est laissée de côté"});
        break;
    case ArchiveStop::bytes:
        intake.skipped.push_back({path, "plus de " + std::to_string(MAX_ARCHIVE_BYTES >> 20) + " Mo décompressés : la suite est laissée de côté"});
        break;
    case ArchiveStop::damaged: intake.skipped.push_back({path, "archive abîmée : la suite est laissée de côté"}); break;
    }
    std::vector<std::string> names;
    // Hidden entries were dropped before this, so a "__MACOSX/" beside "Devoir 3/" does not stop
    // "Devoir 3/" from being the common folder.
    for (const Entry& entry : entries) names.push_back(entry.name);
    std::string top = common_top(names);
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.name < y.name; });
    for (Entry& entry : entries) {
        if (entry.skipped) {
            intake.skipped.push_back({entry.file.path, entry.reason});
            continue;
        }
        // A prefix whose only '/' is its last character ("classe.zip/") means the archive lies
        // directly in the named folder, and pupils are looked for inside it. With "Dupont
        // Lea/tp.zip/" the archive is already in a pupil's folder, so the prefix is put in front
        // and the pupil is "Dupont Lea". This replaces the pupil that copy_of had set.
        entry.file.pupil = pupil_of(relative_prefix.empty() || relative_prefix.find('/') == relative_prefix.size() - 1
                                        ? entry.name.substr(top.size())
                                        : relative_prefix + entry.name.substr(top.size()));
        intake.copies.push_back(std::move(entry.file));
    }
}

}  // namespace

bool archive_entry_to_read(const std::string& name) {
    return script_name(base_name(name));
}

std::string pupil_from_name(const std::string& name) {
    std::string pupil = name;
    // At most one extension goes, because of the break.
    for (const char* extension : {".ki.txt", ".ki", ".zip"}) {
        if (ends_with(pupil, extension)) {
            pupil.resize(pupil.size() - std::strlen(extension));
            break;
        }
    }
    // "Nom Prénom_12345_assignsubmission_file_": the platform's suffix goes.
    std::size_t mark = pupil.find("_assignsubmission");
    if (mark != std::string::npos) {
        pupil.resize(mark);
        std::size_t underscore = pupil.find_last_of('_');
        // Cuts the number only when the last '_' is followed by digits up to the end: "Dupont
        // Lea_123" becomes "Dupont Lea", "Dupont_Lea" stays whole. The size test keeps a name
        // ending in '_', where an empty tail would pass for digits. If nothing is left at all, the
        // full name is given back.
        if (underscore != std::string::npos && underscore + 1 < pupil.size() &&
            pupil.find_first_not_of("0123456789", underscore + 1) == std::string::npos) {
            pupil.resize(underscore);
        }
    }
    return pupil.empty() ? name : pupil;
}

bool read_class_file(const std::string& path, std::size_t limit, std::string& text, std::string& reason) {
    bool not_regular = false;
    // errno must be read right after this call, before another one can change it. When the open
    // fails, `text` keeps what the caller had in it; after a later failure it holds the part that
    // was read.
    std::FILE* file = open_regular_file(path.c_str(), &not_regular);
    if (file == nullptr) {
        reason = not_regular ? "pas un fichier ordinaire" : "fichier illisible : " + error_text(errno);
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    text.clear();
    // Stops at the first piece that passes the limit, so a huge file costs at most one buffer more
    // than `limit`. A file of exactly `limit` bytes is accepted.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (text.size() > limit) break;
    }
    // Asked before fclose, after which the stream may no longer be used. fread returns 0 both at
    // the end and on an error, and only ferror tells them apart.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "fichier illisible";
        return false;
    }
    if (text.size() > limit) {
        reason = "fichier trop gros (plus de " + std::to_string(limit >> 20) + " Mo)";
        return false;
    }
    return true;
}

void take_in(const std::string& path, Intake& intake) {
    struct stat info {};
    std::string name = base_name(path);
    // A link is a copy of its own, not its target: the teacher's files stay unread.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && !ends_with(path, "/")) {
        intake.copies.push_back(link_copy(path, name));
        return;
    }
    bool folder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // A folder named like a script, or a path that does not exist, falls through to the last
    // branch and gets a row under the name the teacher typed, instead of vanishing from the
    // results.
    if (folder && !ends_with(path, ".ki")) {
        take_folder(path, "", 0, intake);
    } else if (!folder && ends_with(path, ".zip") && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        take_archive(path, "", intake);
    } else {
        intake.copies.push_back(copy_of(path, name));
    }
}
