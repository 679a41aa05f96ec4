/*
 * Reads and writes a script that carries a comment header and, after the program, its modules as
 * comment blocks, and builds the file name for such a script. write_handin puts the opening mark
 * first, then the fields, the list of module names, the end mark, the program and one block per
 * module. read_handin goes the same way, but finds the blocks from the end of the text, guided by
 * the list. Both share the table of fields and the marks, so a change to either changes the format
 * on both sides.
 */
#include "exercise/handin.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view END_MARK = "# fin du rendu";
// The final space belongs to the mark: what follows it is compared with the listed names as it
// stands.
constexpr std::string_view FILE_MARK = "# fichier rendu : ";
constexpr std::string_view FILE_LINE = "#|";
// The header is short: past this, the file is a script that happens to start so.
constexpr std::size_t MAX_HEADER_LINES = 30;

// Ties a header key to one member of HandIn. Exactly one of the two member pointers is set:
// write_handin uses `number` whenever `text` is null.
struct Field {
    const char* key;
    std::string HandIn::*text;
    int HandIn::*number;
};
// Written in this order, but read in any order. Keys are compared whole, so "Vérifier" does not
// catch "dernier Vérifier". A key must not contain " : ", where the reader splits the line.
const Field fields[] = {
    {"élève", &HandIn::pupil, nullptr},
    {"exercice", &HandIn::title, nullptr},
    {"empreinte", &HandIn::digest, nullptr},
    {"date", &HandIn::date, nullptr},
    {"dernier Vérifier", &HandIn::last_check, nullptr},
    {"Vérifier", nullptr, &HandIn::checks},
    {"indices vus", nullptr, &HandIn::hints},
};

// Keeps empty lines at the end, because read_handin adds up line sizes to find byte positions:
// "a\n\n" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// Lets marks and fields match in a file saved with CRLF line ends.
std::string without_cr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// One comment line's value: no line break, no control character.
std::string one_line(const std::string& value) {
    // A line break inside a value would start a new header line, and could even form the end mark.
    // The cast keeps UTF-8 bytes, negative where char is signed, from being taken for control
    // characters.
    std::string line;
    for (char c : value) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return line;
}

std::vector<std::string> split_names(const std::string& list) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    // Position list.size() is allowed, so a list ending in a comma yields one last empty name,
    // which is skipped like a blank one: "a.ki, b.ki," gives two names.
    while (pos <= list.size()) {
        std::size_t comma = list.find(',', pos);
        std::string name = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        std::size_t first = name.find_first_not_of(' ');
        std::size_t last = name.find_last_not_of(' ');
        if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return names;
}

// The letters of French (and a few more) that a name may hold, without accents.
struct Fold {
    // A UTF-8 sequence of several bytes; its size is what handin_file_name skips after a match.
    std::string_view from;
    const char* to;
};
constexpr Fold folds[] = {
    {"à", "a"}, {"á", "a"}, {"â", "a"}, {"ä", "a"}, {"ã", "a"}, {"å", "a"}, {"ç", "c"}, {"è", "e"}, {"é", "e"},
    {"ê", "e"}, {"ë", "e"}, {"ì", "i"}, {"í", "i"}, {"î", "i"}, {"ï", "i"}, {"ñ", "n"}, {"ò", "o"}, {"ó", "o"},
    {"ô", "o"}, {"ö", "o"}, {"õ", "o"}, {"ù", "u"}, {"ú", "u"}, {"û", "u"}, {"ü", "u"}, {"ý", "y"}, {"ÿ", "y"},
    {"À", "A"}, {"Á", "A"}, {"Â", "A"}, {"Ä", "A"}, {"Ã", "A"}, {"Å", "A"}, {"Ç", "C"}, {"È", "E"}, {"É", "E"},
    {"Ê", "E"}, {"Ë", "E"}, {"Ì", "I"}, {"Í", "I"}, {"Î", "I"}, {"Ï", "I"}, {"Ñ", "N"}, {"Ò", "O"}, {"Ó", "O"},
    {"Ô", "O"}, {"Ö", "O"}, {"Õ", "O"}, {"Ù", "U"}, {"Ú", "U"}, {"Û", "U"}, {"Ü", "U"}, {"Ý", "Y"}, {"œ", "oe"},
    {"Œ", "OE"}, {"æ", "ae"}, {"Æ", "AE"}, {"ß", "ss"}, {"ø", "o"}, {"Ø", "O"},
};
}  // namespace

// Returns false when the text has no complete header, in which case `handin` may already hold some
// of its fields. Without a module list, everything after the header is the program.
bool read_handin(const std::string& text, HandIn& handin) {
    handin = HandIn{};
    std::vector<std::string> lines = lines_of(text);
    if (lines.empty() || without_cr(lines[0]) != HANDIN_MARK) return false;
    std::size_t end = 1;
    std::vector<std::string> module_names;
    for (; end < lines.size() && end < MAX_HEADER_LINES; ++end) {
        std::string line = without_cr(lines[end]);
        if (line == END_MARK) break;
        // One line that is not a "# " comment before the end mark means this is an ordinary
        // script.
        if (line.rfind("# ", 0) != 0) return false;
        std::size_t colon = line.find(" : ");
        // The first " : " splits the line, so a value may contain others. "# indices vus : 2"
        // gives the key "indices vus" and the value "2"; a comment without the separator is passed
        // over.
        if (colon == std::string::npos) continue;
        std::string key = line.substr(2, colon - 2);
        std::string value = line.substr(colon + 3);
        if (key == "fichiers") module_names = split_names(value);
        // An unknown key matches no row and is ignored; for a repeated key the last value stays.
        for (const Field& field : fields) {
            if (key != field.key) continue;
            if (field.text != nullptr) handin.*field.text = value;
            // atoi gives 0 for text that does not start with a number.
            if (field.number != nullptr) handin.*field.number = std::atoi(value.c_str());
        }
    }
    // The loop also stops when the lines run out or at MAX_HEADER_LINES. The line at that index is
    // still tested here, so the end mark may stand at index 30 at the latest.
    if (end >= lines.size() || without_cr(lines[end]) != END_MARK) return false;
    // The program runs from the line after the header, its bytes as they are.
    std::size_t program_start = 0;
    // Adds the raw lines, with any '\r', plus one for each '\n'. If the end mark is the last line
    // and has no newline, the sum passes the text's size by one, hence the test below.
    for (std::size_t k = 0; k <= end; ++k) program_start += lines[k].size() + 1;
    std::string rest = program_start < text.size() ? text.substr(program_start) : std::string();
    if (module_names.empty()) {
        handin.program = rest;
        return true;
    }
    // The modules are the last blocks, one per name listed: a line of the program
    // that looks like a mark stays in the program.
    std::vector<std::string> rest_lines = lines_of(rest);
    std::size_t first_mark = rest_lines.size();
    std::size_t marks = 0;
    // Goes up from the last line through marks and "#|" lines until there are as many marks as
    // names. With two names and the lines "x", mark, "#| 1", mark, "#| 2", it stops at index 1,
    // and "x" is the program.
    for (std::size_t k = rest_lines.size(); k-- > 0 && marks < module_names.size();) {
        std::string line = without_cr(rest_lines[k]);
        if (line.rfind(FILE_MARK, 0) == 0) {
            ++marks;
            first_mark = k;
        } else if (line.rfind(FILE_LINE, 0) != 0) {
            break;
        }
    }
    // Too few marks for the list: the whole rest is kept as the program and no module is read.
    if (marks < module_names.size()) first_mark = rest_lines.size();
    std::size_t program_bytes = 0;
    for (std::size_t k = 0; k < first_mark; ++k) program_bytes += rest_lines[k].size() + 1;
    // The last line may have no newline, and the sum is then one byte too long.
    handin.program = rest.substr(0, std::min(program_bytes, rest.size()));
    ExerciseFile* module = nullptr;
    for (std::size_t k = first_mark; k < rest_lines.size(); ++k) {
        std::string line = without_cr(rest_lines[k]);
        if (line.rfind(FILE_MARK, 0) == 0) {
            std::string name = line.substr(FILE_MARK.size());
            bool listed = false;
            for (const std::string& each : module_names) listed = listed || each == name;
            bool taken = false;
            for (const ExerciseFile& each : handin.modules) taken = taken || each.name == name;
            // Cleared at each mark, so that the lines of a refused block (unlisted, already taken
            // or not a plain file name) are dropped instead of joining the previous module. It
            // also means no pointer from before push_back, which may move the modules, is used
            // again.
            module = nullptr;
            if (listed && !taken && plain_file_name(name)) {
                handin.modules.push_back({name, ""});
                module = &handin.modules.back();
            }
        } else if (module != nullptr && line.rfind(FILE_LINE, 0) == 0) {
            std::string body = line.substr(FILE_LINE.size());
            // Removes just the one space the writer adds, so the module's own indentation
            // survives: "#|   x" gives "  x".
            if (!body.empty() && body[0] == ' ') body.erase(0, 1);
            module->contents += body + "\n";
        }
    }
    return true;
}

// The header values and names go through one_line, while the program is copied byte for byte.
std::string write_handin(const HandIn& handin) {
    std::string text = std::string(HANDIN_MARK) + "\n";
    for (const Field& field : fields) {
        std::string value = field.text != nullptr ? handin.*field.text : std::to_string(handin.*field.number);
        text += "# " + std::string(field.key) + " : " + one_line(value) + "\n";
    }
    std::string names;
    // Names get the same treatment here and in the marks below, since the reader accepts a block
    // only if its name is in this list.
    for (const ExerciseFile& module : handin.modules) names += (names.empty() ? "" : ", ") + one_line(module.name);
    if (!names.empty()) text += "# fichiers : " + names + "\n";
    text += std::string(END_MARK) + "\n" + handin.program;
    for (const ExerciseFile& module : handin.modules) {
        // A mark is recognised only at the start of a line, so a program without a final newline
        // gets one, and reads back with it.
        if (!text.empty() && text.back() != '\n') text += "\n";
        text += std::string(FILE_MARK) + one_line(module.name) + "\n";
        // An empty line becomes "#| ", which the reader turns back into an empty line.
        for (const std::string& line : lines_of(module.contents)) text += std::string(FILE_LINE) + " " + line + "\n";
    }
    return text;
}

std::string handin_file_name(const std::string& pupil, const std::string& exercise) {
    // Folds accents, turns each run of other characters into one '_' and trims '_' and '-' at both
    // ends: "Les boucles (1)" gives "Les_boucles_1".
    auto safe = [](const std::string& text, std::size_t most) {
        std::string out;
        std::string_view rest = text;
        // The size is tested before each addition, so a fold into two letters, such as "œ", can
        // end one byte past `most`.
        while (!rest.empty() && out.size() < most) {
            bool folded = false;
            for (const auto& fold : folds) {
                if (rest.starts_with(fold.from)) {
                    out += fold.to;
                    rest.remove_prefix(fold.from.size());
                    folded = true;
                    break;
                }
            }
            if (folded) continue;
            char c = rest.front();
            // Explicit ranges keep the result ASCII whatever the locale.
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            // Anything else (a space, a dot, a slash, a byte of another letter) is one '_'.
            if (plain) {
                out += c;
            } else if (!out.empty() && out.back() != '_') {
                out += '_';
            }
            rest.remove_prefix(1);
        }
        while (!out.empty() && (out.back() == '_' || out.back() == '-')) out.pop_back();
        while (!out.empty() && (out.front() == '_' || out.front() == '-')) out.erase(0, 1);
        return out;
    };
    std::string who = safe(pupil, 60);
    std::string what = safe(exercise, 60);
    // A name with nothing left after cleaning gets a fixed word, so neither side of the '-' is
    // empty.
    return (who.empty() ? "eleve" : who) + "-" + (what.empty() ? "exercice" : what) + ".ki";
}
