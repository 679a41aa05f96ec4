// Structure-aware mutations for the interpreter's fuzz target (make fuzz only: it
// calls libFuzzer's LLVMFuzzerMutate). Byte mutations alone soon stop finding new
// paths: most changes break the one line that reached a handler. So, besides them,
// an input is handled as what the target runs (fuzz_interpret.cpp): lines of a
// script, then an optional module after "#!module". Whole statements are inserted,
// replaced, deleted, duplicated, moved and crossed over between inputs; a run of
// lines is wrapped in a ki.if / ki.alors / ki.autre block; functions are defined in
// the module, their bodies grown, cut or changed a statement at a time, loaded and
// called. A new statement is a name of the command table followed by an argument
// shape of its form: the rows and forms come from docs/commandes.tsv, the shapes
// from tests/fuzz/shapes.dict, so that both follow the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

constexpr const char* MODULE_LINE = "#!module";
constexpr const char* LOAD_MODULE = "ki.lire.module('/proc/self/fd/99')";
constexpr int FUNCTION_NAMES = 4;  // kiv.f0 .. kiv.f3, as in shapes.dict

struct Row {
    std::string name;
    std::string form;
};

struct Grammar {
    std::vector<Row> rows;
    std::map<std::string, std::vector<std::string>> shapes;  // by form
};

// The value of a dictionary line, form="text", with libFuzzer's escapes.
bool dictionary_entry(const std::string& line, std::string& form, std::string& value) {
    std::size_t equals = line.find("=\"");
    if (line.empty() || line[0] == '#' || equals == std::string::npos || line.back() != '"') return false;
    form = line.substr(0, equals);
    value.clear();
    for (std::size_t i = equals + 2; i + 1 < line.size(); ++i) {
        if (line[i] != '\\' || i + 2 >= line.size()) {
            value += line[i];
        } else if (line[i + 1] == 'x' && i + 4 < line.size()) {
            value += static_cast<char>(std::strtol(line.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            value += line[++i];
        }
    }
    return true;
}

std::vector<std::string> file_lines(const char* path) {
    std::vector<std::string> lines;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", path);
        std::abort();
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

const Grammar& grammar() {
    static const Grammar loaded = [] {
        Grammar g;
        for (const std::string& line : file_lines(KIVO_FUZZ_SHAPES)) {
            std::string form, value;
            if (dictionary_entry(line, form, value)) g.shapes[form].push_back(value);
        }
        for (const std::string& line : file_lines(KIVO_FUZZ_ROWS)) {
            if (line.empty() || line[0] == '#') continue;
            std::size_t tab = line.find('\t');
            std::size_t next = line.find('\t', tab + 1);
            if (tab == std::string::npos || next == std::string::npos) continue;
            Row row{line.substr(0, tab), line.substr(tab + 1, next - tab - 1)};
            // A form without shapes would only ever get its bare name: say so at once.
            if (g.shapes.count(row.form) == 0) {
                std::fprintf(stderr, "fuzz: no shape for the form %s (%s) in %s\n", row.form.c_str(), row.name.c_str(),
                             KIVO_FUZZ_SHAPES);
                std::abort();
            }
            g.rows.push_back(row);
        }
        return g;
    }();
    return loaded;
}

struct Input {
    std::string head;                 // "#!kivo" for a whole script, else empty
    std::vector<std::string> script;  // the lines run
    std::vector<std::string> module;  // the module's lines (without the mark)
    bool has_module = false;
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Input parse(const std::uint8_t* data, std::size_t size) {
    Input input;
    std::vector<std::string> lines = split_lines(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t i = 0;
    if (!lines.empty() && lines[0].rfind("#!", 0) == 0 && lines[0] != MODULE_LINE) input.head = lines[i++];
    for (; i < lines.size(); ++i) {
        if (!input.has_module && lines[i] == MODULE_LINE) {
            input.has_module = true;
        } else {
            (input.has_module ? input.module : input.script).push_back(lines[i]);
        }
    }
    return input;
}

std::string serialize(const Input& input) {
    std::string text;
    if (!input.head.empty()) text += input.head + "\n";
    for (const std::string& line : input.script) text += line + "\n";
    if (input.has_module) {
        text += std::string(MODULE_LINE) + "\n";
        for (const std::string& line : input.module) text += line + "\n";
    }
    return text;
}

class Mutation {
public:
    explicit Mutation(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

    std::string function_name() { return "kiv.f" + std::to_string(below(FUNCTION_NAMES)); }

    // One statement: a row's name and a shape of its form.
    std::string statement() {
        const Grammar& g = grammar();
        const Row& row = pick(g.rows);
        return row.name + pick(g.shapes.at(row.form));
    }

    // A statement as a function body holds it: no "'" of its own would survive the
    // module's cutting, so texts there are mostly variables.
    std::string body() {
        std::string text;
        std::size_t count = 1 + below(4);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += "; ";
            text += below(4) == 0 ? function_name() + "()" : statement();
        }
        return text;
    }

    // Byte mutations of one line, within its own room.
    std::string mutate_line(const std::string& line, std::size_t room) {
        std::vector<std::uint8_t> bytes(line.begin(), line.end());
        std::size_t max_size = line.size() + room;
        bytes.resize(std::max<std::size_t>(max_size, 1));
        std::size_t size = LLVMFuzzerMutate(bytes.data(), line.size(), max_size);
        std::string result(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        // A newline in the middle splits it: that is a line of its own, and fine.
        return result;
    }

    void apply(Input& input, std::size_t room) {
        std::vector<std::string>& lines = input.script;
        std::size_t at = below(lines.size() + 1);
        switch (below(9)) {
        case 0:  // a new statement
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), statement());
            break;
        case 1:  // a statement replaced, or changed byte by byte
            if (lines.empty()) break;
            at = below(lines.size());
            lines[at] = below(2) == 0 ? statement() : mutate_line(lines[at], room);
            break;
        case 2:  // a line deleted, duplicated or moved
            if (lines.empty()) break;
            at = below(lines.size());
            if (std::size_t kind = below(3); kind == 0) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                std::string line = lines[at];
                if (kind == 2) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(below(lines.size() + 1)), line);
            }
            break;
        case 3: {  // a run of lines inside a block
            std::size_t end = at + below(lines.size() - at + 1);
            std::vector<std::string> block = {"ki.if" + pick(grammar().shapes.at("condition")), "ki.alors {"};
            block.insert(block.end(), lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(end));
            block.push_back("}");
            if (below(2) == 0) {
                block.push_back("ki.autre {");
                block.push_back(statement());
                block.push_back("}");
            }
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(end));
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
            break;
        }
        case 4:  // a function defined in the module, loaded and called
            input.has_module = true;
            input.module.push_back("ki.fonction(" + function_name() + ", '" + body() + "')");
            if (std::find(lines.begin(), lines.end(), LOAD_MODULE) == lines.end()) lines.insert(lines.begin(), LOAD_MODULE);
            lines.push_back(function_name() + "()");
            break;
        case 5: {  // a function body grown, cut or changed by one statement
            if (input.module.empty()) break;
            std::string& definition = input.module[below(input.module.size())];
            std::size_t open = definition.find(", '");
            std::size_t close = definition.rfind("')");
            if (open == std::string::npos || close == std::string::npos || close < open + 3) {
                definition = mutate_line(definition, room);
                break;
            }
            std::string code = definition.substr(open + 3, close - open - 3);
            std::vector<std::string> pieces;
            std::size_t start = 0;
            while (true) {
                std::size_t semicolon = code.find(';', start);
                pieces.push_back(code.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
                if (semicolon == std::string::npos) break;
                start = semicolon + 1;
            }
            std::size_t piece = below(pieces.size());
            if (std::size_t kind = below(3); kind == 0 && pieces.size() > 1) {
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(piece));
            } else if (kind == 1) {
                pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(piece), " " + statement());
            } else {
                pieces[piece] = below(2) == 0 ? " " + statement() : mutate_line(pieces[piece], room);
            }
            code.clear();
            for (std::size_t i = 0; i < pieces.size(); ++i) code += (i > 0 ? ";" : "") + pieces[i];
            definition = definition.substr(0, open + 3) + code + definition.substr(close);
            break;
        }
        case 6:  // a call, anywhere
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), function_name() + "()");
            break;
        case 7:  // run as a whole script, or as typed lines
            input.head = input.head.empty() ? "#!kivo" : "";
            break;
        default:  // libFuzzer's own, on one line
            if (lines.empty()) {
                lines.push_back(statement());
            } else {
                at = below(lines.size());
                lines[at] = mutate_line(lines[at], room);
            }
            break;
        }
    }

private:
    std::minstd_rand random_;
};

std::size_t store(const std::string& text, std::uint8_t* data, std::size_t max_size) {
    std::size_t size = std::min(text.size(), max_size);
    std::memcpy(data, text.data(), size);
    return size;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    Mutation mutation(seed);
    // A third of the time the bytes, as before: the structure is not all there is.
    if (mutation.below(3) == 0) return LLVMFuzzerMutate(data, size, max_size);
    Input input = parse(data, size);
    std::size_t room = max_size > size ? std::min<std::size_t>(max_size - size, 256) : 0;
    std::size_t count = 1 + mutation.below(3);
    for (std::size_t i = 0; i < count; ++i) mutation.apply(input, room);
    std::string text = serialize(input);
    // Too long: the lines are cut at the end, which keeps the start of the script.
    return store(text, data, max_size);
}

// Half of one input's lines, then half of the other's; the module's as well.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                                                 std::size_t size2, std::uint8_t* out, std::size_t max_out_size,
                                                 unsigned int seed) {
    Mutation mutation(seed);
    Input first = parse(data1, size1);
    Input second = parse(data2, size2);
    auto splice = [&mutation](std::vector<std::string>& into, const std::vector<std::string>& from) {
        into.resize(mutation.below(into.size() + 1));
        std::size_t start = mutation.below(from.size() + 1);
        into.insert(into.end(), from.begin() + static_cast<std::ptrdiff_t>(start), from.end());
    };
    splice(first.script, second.script);
    splice(first.module, second.module);
    first.has_module = first.has_module || second.has_module;
    return store(serialize(first), out, max_out_size);
}
