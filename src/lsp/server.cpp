#include "lsp/server.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "lsp/framing.h"

namespace lsp {

void serve(Session& session, MessageReader& reader, const std::function<bool()>& input_waiting) {
    std::string body;
    std::string problem;
    while (!session.ended()) {
        if (!reader.buffered() && !input_waiting()) session.idle();
        ReadStatus status = reader.next(body, problem);
        if (status == ReadStatus::end) break;
        if (status == ReadStatus::malformed) {
            session.receive_malformed(problem);
        } else {
            session.receive(body);
        }
    }
}

}  // namespace lsp

#ifndef KIVO_HAVE_JSON

namespace lsp {

bool server_built_in() { return false; }

int run_language_server(const State&) {
    kivo_notice("le serveur de langage (--lsp) n'est pas compris dans cette version (construite sans nlohmann-json)");
    return 2;
}

struct Session::Impl {};
Session::Session(const State&, std::function<void(std::string_view)>, FileReader) {}
Session::~Session() = default;
void Session::receive(std::string_view) {}
void Session::receive_malformed(std::string_view) {}
void Session::idle() {}
bool Session::ended() const { return true; }
void Session::close() {}
int Session::status() const { return 2; }

}  // namespace lsp

#else

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "base/files.h"
#include "base/version.h"
#include "check/checker.h"
#include "check/text.h"
#include "help/help.h"
#include "interp/dispatcher.h"
#include "lsp/analysis.h"
#include "lsp/text.h"
#include "lsp/uri.h"
#include "rules/line.h"
#include "rules/names.h"

namespace lsp {

namespace {

using json = nlohmann::json;
using std::string;
using std::string_view;

// JSON-RPC's codes, and the two the protocol adds.
enum ErrorCode : int {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
    server_not_initialized = -32002,
};

struct ProtocolError {
    ErrorCode code;
    string message;
};

// The protocol's numbers for the kinds it names.
constexpr int SEVERITY_ERROR = 1;
constexpr int SEVERITY_WARNING = 2;
constexpr int COMPLETION_FUNCTION = 3;
constexpr int COMPLETION_VARIABLE = 6;
constexpr int COMPLETION_KEYWORD = 14;
constexpr int COMPLETION_FILE = 17;
constexpr int SYMBOL_FILE = 1;
constexpr int SYMBOL_FUNCTION = 12;
constexpr int SYMBOL_BLOCK = 3;  // Namespace: the nearest kind to a block of lines
constexpr int SYNC_INCREMENTAL = 2;
constexpr int HIGHLIGHT_READ = 2;
constexpr int HIGHLIGHT_WRITE = 3;
constexpr int COMPLETION_COLOR = 16;
constexpr int COMPLETION_SNIPPET = 15;
constexpr int INSERT_SNIPPET = 2;

// Far deeper than any message of the protocol (initialize's capabilities are the deepest).
constexpr int MAX_JSON_DEPTH = 64;

// Module and C file paths offered at once: a folder with more is a home folder, not a class's.
constexpr std::size_t MAX_LISTED_FILES = 200;

// Text written by anyone (a module on the disk) may hold bytes that are not UTF-8.
string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The member `key` of an object, or nullptr when it has none.
const json* optional_member(const json& object, const char* key) {
    if (!object.is_object()) throw ProtocolError{invalid_params, string("objet attendu pour « ") + key + " »"};
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json& member(const json& object, const char* key, const char* expected) {
    const json* found = optional_member(object, key);
    if (found == nullptr) throw ProtocolError{invalid_params, string("« ") + key + " » manque (" + expected + ")"};
    return *found;
}

string text_member(const json& object, const char* key) {
    const json& value = member(object, key, "texte");
    if (!value.is_string()) throw ProtocolError{invalid_params, string("« ") + key + " » doit être un texte"};
    return value.get<string>();
}

std::size_t count_member(const json& object, const char* key) {
    const json& value = member(object, key, "nombre");
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<long long>() >= 0)) {
        throw ProtocolError{invalid_params, string("« ") + key + " » doit être un entier positif"};
    }
    return static_cast<std::size_t>(value.get<unsigned long long>());
}

Position position_member(const json& object, const char* key) {
    const json& value = member(object, key, "position");
    return {count_member(value, "line"), count_member(value, "character")};
}

json position_json(Position position) { return {{"line", position.line}, {"character", position.character}}; }

json range_json(Position start, Position end) { return {{"start", position_json(start)}, {"end", position_json(end)}}; }

// A name's place (1-based, characters) on its line, as a protocol range.
json name_range(const LineIndex& lines, std::size_t line, std::size_t column, std::size_t length) {
    std::size_t number = line > 0 ? line - 1 : 0;
    string_view text = lines.line(number);
    std::size_t start = bytes_for_characters(text, column > 0 ? column - 1 : 0);
    std::size_t end = start + bytes_for_characters(text.substr(start), length);
    return range_json({number, utf16_units(text, start)}, {number, utf16_units(text, end)});
}

// The range of a mend's edit: its characters may run past line ends, each one character
// (counted as the checker counts, every byte that does not continue a UTF-8 sequence).
json edit_range(const LineIndex& lines, const FindingEdit& edit) {
    std::size_t number = edit.line > 0 ? edit.line - 1 : 0;
    string_view text = lines.line(number);
    std::size_t byte = bytes_for_characters(text, edit.column > 0 ? edit.column - 1 : 0);
    Position from{number, utf16_units(text, byte)};
    std::size_t left = edit.length;
    while (true) {
        std::size_t rest = 0;
        for (std::size_t i = byte; i < text.size(); ++i) rest += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (left <= rest || number + 1 >= lines.count()) {
            std::size_t end = byte + bytes_for_characters(text.substr(byte), left);
            return range_json(from, {number, utf16_units(text, end)});
        }
        left -= rest + 1;
        ++number;
        text = lines.line(number);
        byte = 0;
    }
}

bool is_name_byte(char c) {
    return ::is_name_byte(c, WRITTEN_NAME);
}

// The dotted name around a byte of a line ("ki.console", "kiv.bonjour", "age"), without
// its final dots; `start` receives where it begins.
string_view name_around(string_view line, std::size_t at, std::size_t& start) {
    start = std::min(at, line.size());
    while (start > 0 && is_name_byte(line[start - 1])) --start;
    std::size_t end = std::min(at, line.size());
    while (end < line.size() && is_name_byte(line[end])) ++end;
    string_view name = line.substr(start, end - start);
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return name;
}

// Where the cursor stands in its line: inside a text, and inside how many open
// parentheses (those in texts passed over).
struct Nesting {
    int parentheses = 0;
    bool quoted = false;
};

Nesting nesting_before(string_view before) {
    Nesting at;
    for (char c : before) {
        if (c == '\'') at.quoted = !at.quoted;
        else if (!at.quoted && c == '(') ++at.parentheses;
        else if (!at.quoted && c == ')' && at.parentheses > 0) --at.parentheses;
    }
    return at;
}

// Where a name stands as code in a line: outside its texts, except a definition's body
// (ki.fonction's second argument, a module line's), whose statements are code. Byte
// offsets of each whole occurrence (not part of a longer dotted name).
std::vector<std::size_t> name_places(string_view line, string_view name) {
    std::vector<std::size_t> found;
    std::size_t first = line.find_first_not_of(" \t");
    if (name.empty() || first == string_view::npos || line[first] == '#') return found;
    // The body of a definition: from the quote after its first comma to the last quote.
    std::size_t body_start = string_view::npos, body_end = string_view::npos;
    std::size_t define = line.find("ki.fonction(");
    if (define != string_view::npos) {
        std::size_t comma = line.find(',', define);
        std::size_t open = comma == string_view::npos ? comma : line.find('\'', comma);
        std::size_t close = line.rfind('\'');
        if (open != string_view::npos && close > open) {
            body_start = open + 1;
            body_end = close;
        }
    }
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (at == body_start) quoted = false;
        if (at == body_end) quoted = true;
        if (line[at] == '\'' && at != body_end && at + 1 != body_start) {
            quoted = !quoted;
            continue;
        }
        if (quoted || line.compare(at, name.size(), name) != 0) continue;
        bool starts = at == 0 || !is_name_byte(line[at - 1]);
        std::size_t end = at + name.size();
        // "nom." ending a sentence is the name; "kiv.a.b" is another one.
        bool ends = end >= line.size() || !is_name_byte(line[end]) ||
                    (line[end] == '.' && (end + 1 >= line.size() || !is_name_byte(line[end + 1])));
        if (starts && ends) found.push_back(at);
        at = end - 1;
    }
    return found;
}

// A name that can stand where `old` stands: kiv. and a name for a function, a plain name
// for a variable.
bool valid_new_name(string_view name, bool function) {
    if (function) {
        if (!name.starts_with("kiv.") || name.size() == 4) return false;
        name.remove_prefix(4);
    }
    if (name.empty() || name.back() == '.') return false;
    for (char c : name) {
        if (!is_name_byte(c) || (!function && c == '.')) return false;
    }
    return true;
}

// The parameters of a syntax line, "ki.input(variable, 'message')": byte ranges of each
// piece between the parentheses, cut at the commas outside texts.
std::vector<std::pair<std::size_t, std::size_t>> parameter_ranges(string_view label) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t open = label.find('(');
    std::size_t close = label.rfind(')');
    if (open == string_view::npos || close == string_view::npos || close <= open + 1) return ranges;
    bool quoted = false;
    std::size_t start = open + 1;
    for (std::size_t at = open + 1; at <= close; ++at) {
        if (at < close && label[at] == '\'') quoted = !quoted;
        if (at == close || (!quoted && label[at] == ',')) {
            std::size_t from = start, to = at;
            while (from < to && label[from] == ' ') ++from;
            while (to > from && label[to - 1] == ' ') --to;
            ranges.emplace_back(from, to);
            start = at + 1;
        }
    }
    return ranges;
}

// The --aide entry of a command, as Markdown.
string help_markdown(const HelpEntry& entry) {
    const string& title = entry.title.empty() ? entry.name : entry.title;
    string out = "**" + title + "** (" + entry.family + ")\n\n```kivo\n";
    for (const string& form : entry.syntax) out += form + "\n";
    out += "```\n";
    if (!entry.arguments.empty()) out += "\n";
    for (const HelpArgument& argument : entry.arguments) out += "- `" + argument.name + "` : " + argument.meaning + "\n";
    out += "\n" + entry.explanation + "\n";
    if (!entry.examples.empty()) {
        out += string("\n") + (entry.examples.size() > 1 ? "Exemples" : "Exemple") + " :\n\n```kivo\n";
        for (std::size_t i = 0; i < entry.examples.size(); ++i) {
            if (i > 0) out += "\n";
            for (const string& line : entry.examples[i].script) out += line + "\n";
            for (const string& line : entry.examples[i].input) out += "# (au clavier) " + line + "\n";
        }
        out += "```\n";
    }
    if (!entry.errors.empty()) out += "\nErreurs :\n";
    for (const HelpError& error : entry.errors) out += string("- ") + (error.red ? "ERREUR KIVO: " : "") + error.message + "\n";
    return out;
}

// The syntax line that names the row, else the entry's first one.
string syntax_of(const HelpEntry& entry, const char* row) {
    for (const string& form : entry.syntax) {
        if (form.find(row) != string::npos) return form;
    }
    return entry.syntax.empty() ? string() : entry.syntax.front();
}

// The files a script names are read as the checker reads them (check/disk_reader): regular
// files only and at most MAX_WHOLE_FILE, so that a script naming a huge or endless file
// (/proc/self/pagemap) cannot hold the editor; no more than a message may hold.
static_assert(MAX_WHOLE_FILE <= MAX_CONTENT_LENGTH);

struct Document {
    string uri;
    string path;  // absolute; for a document that is no file, a name in the root folder
    string text;
    long long version = 0;
    bool changed = true;  // since its diagnostics were last sent
    // A change could not be read as sent: the whole text is asked for at the next one.
    bool resyncing = false;
    std::optional<Analysis> analysis;
};

}  // namespace

struct Session::Impl {
    using Request = json (Impl::*)(const json& params);
    using Notification = void (Impl::*)(const json& params);
    struct Method {
        const char* name;
        Request request;
        Notification notification;
    };

    const State& state;
    std::function<void(string_view)> write;
    FileReader disk;
    bool initialized = false;
    bool shut_down = false;
    bool ended = false;
    string root;
    // False when the client named no folder: a document's paths then start from its own.
    bool root_given = false;
    // What the client can register while the session runs.
    bool can_watch = false;
    bool can_resync = false;
    bool can_insert_replace = false;
    bool can_snippet = false;
    std::map<string, Document> documents;
    // The diagnostics last sent for the files that are no open document (a module a
    // script loads), by URI, as sent.
    std::map<string, string> published_elsewhere;
    int registrations = 0;
    // The command reference beside the interpreter (installed, or in the source tree of a
    // build), which a diagnostic's code links to; empty when there is none.
    string reference;
    json command_items;

    Impl(const State& s, std::function<void(string_view)> w, FileReader d)
        : state(s), write(std::move(w)), disk(d ? std::move(d) : FileReader(disk_reader())) {
        std::error_code error;
        root = std::filesystem::current_path(error).string();
        if (error) root = "/";
        std::error_code exe_error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", exe_error);
        for (const char* beside : {"../share/doc/kivo/reference.md", "../docs/reference.md"}) {
            if (exe_error || !reference.empty()) break;
            std::filesystem::path candidate = (program.parent_path() / beside).lexically_normal();
            if (std::filesystem::is_regular_file(candidate, exe_error)) reference = candidate.string();
            exe_error.clear();
        }
        command_items = json::array();
        for (const Command& row : state.commands) {
            if (is_catch_all(row)) continue;
            bool seen = false;
            for (const json& item : command_items) seen = seen || item["label"] == row.name;
            if (seen) continue;
            json item = {{"label", row.name},
                         {"kind", row.arguments == Arguments::block_word ? COMPLETION_KEYWORD : COMPLETION_FUNCTION}};
            if (const HelpEntry* entry = find_help_entry(row.name)) {
                item["detail"] = syntax_of(*entry, row.name);
                item["documentation"] = {{"kind", "markdown"}, {"value", entry->explanation}};
            }
            command_items.push_back(std::move(item));
        }
    }

    void send(const json& message) { write(frame(dump(message))); }

    void reply_error(const json& id, ErrorCode code, const string& message) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }

    void receive(string_view body) {
        // Copying and comparing values recurse: what lies deeper than any message of the
        // protocol is dropped while parsing, which does not recurse, and the message refused.
        bool too_deep = false;
        auto parse = [&too_deep](string_view text) {
            return json::parse(
                text,
                [&too_deep](int depth, json::parse_event_t event, json&) {
                    bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
                    if (opens && depth >= MAX_JSON_DEPTH) too_deep = true;
                    return !(opens && depth >= MAX_JSON_DEPTH);
                },
                false);
        };
        json message = parse(body);
        // Half a UTF-16 surrogate pair (an editor that cut a pair between two changes) is
        // no character: read as U+FFFD, one unit as well, so the places after it still agree.
        string mended;
        if (message.is_discarded() && without_lone_surrogates(body, mended)) {
            message = parse(mended);
            if (!message.is_discarded()) repaired_change(message);
        }
        if (message.is_discarded()) {
            reply_error(nullptr, parse_error, "JSON illisible");
            return;
        }
        if (!message.is_object()) {
            reply_error(nullptr, invalid_request, "un message est un objet JSON");
            return;
        }
        auto id_field = message.find("id");
        bool has_id = id_field != message.end();
        json id = has_id ? *id_field : json(nullptr);
        if (has_id && !id.is_string() && !id.is_number_integer()) {
            reply_error(nullptr, invalid_request, "« id » doit être un entier ou un texte");
            return;
        }
        if (too_deep) {
            reply_error(id, invalid_request, "plus de " + std::to_string(MAX_JSON_DEPTH) + " niveaux d'imbrication");
            return;
        }
        auto version = message.find("jsonrpc");
        if (version == message.end() || *version != "2.0") {
            reply_error(id, invalid_request, "« jsonrpc » doit valoir \"2.0\"");
            return;
        }
        auto method_field = message.find("method");
        if (method_field == message.end()) {
            // A response to a request of ours: the server sends none, so there is nothing to match.
            if (has_id && (message.contains("result") || message.contains("error"))) return;
            reply_error(id, invalid_request, "« method » manque");
            return;
        }
        if (!method_field->is_string()) {
            reply_error(id, invalid_request, "« method » doit être un texte");
            return;
        }
        string method = method_field->get<string>();
        auto params_field = message.find("params");
        // An absent "params" and a null one (sent by some clients) mean none.
        const json none = json::object();
        const json& params = params_field != message.end() && !params_field->is_null() ? *params_field : none;
        if (!params.is_object() && !params.is_array()) {
            if (has_id) reply_error(id, invalid_params, "« params » doit être un objet ou un tableau");
            return;
        }
        try {
            if (has_id) {
                answer(id, method, params);
            } else {
                notify(method, params);
            }
        } catch (const ProtocolError& error) {
            if (has_id) reply_error(id, error.code, error.message);
        } catch (const json::exception& error) {
            if (has_id) reply_error(id, invalid_params, error.what());
        } catch (const std::bad_alloc&) {
            if (has_id) reply_error(id, internal_error, "mémoire épuisée");
        }
    }

    static const Method* find_method(const string& name);

    // `body` with each \\u escape of a lone surrogate made \\uFFFD; false when it has none.
    static bool without_lone_surrogates(string_view body, string& out) {
        auto unit = [&](std::size_t at) -> long {
            if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return -1;
            long value = 0;
            for (std::size_t i = at + 2; i < at + 6; ++i) {
                int digit = std::isxdigit(static_cast<unsigned char>(body[i])) == 0 ? -1
                            : body[i] <= '9'                                       ? body[i] - '0'
                                                                                   : (body[i] | 0x20) - 'a' + 10;
                if (digit < 0) return -1;
                value = value * 16 + digit;
            }
            return value;
        };
        bool found = false;
        out.clear();
        bool quoted = false;
        for (std::size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (c == '"') quoted = !quoted;
            if (!quoted || c != '\\' || i + 1 >= body.size()) {
                out += c;
                continue;
            }
            long first = unit(i);
            if (first >= 0xD800 && first <= 0xDBFF) {
                long second = unit(i + 6);
                if (second >= 0xDC00 && second <= 0xDFFF) {
                    out.append(body.substr(i, 12));
                    i += 11;
                    continue;
                }
            }
            if (first >= 0xD800 && first <= 0xDFFF) {
                out += "\\uFFFD";
                found = true;
                i += 5;
                continue;
            }
            // Any other escape, kept as it is (its second character too: an escaped quote).
            out += c;
            out += body[++i];
        }
        return found;
    }

    // A change that held half a surrogate pair: said, and the whole text asked for at the
    // next change where the client can be asked.
    void repaired_change(const json& message) {
        if (!message.is_object() || !message.contains("params") || message.value("method", "") != "textDocument/didChange") return;
        const json& params = message["params"];
        if (!params.is_object() || !params.contains("textDocument") || !params["textDocument"].is_object()) return;
        string uri = params["textDocument"].value("uri", "");
        auto found = documents.find(uri);
        if (found == documents.end()) return;
        string name = std::filesystem::path(found->second.path).filename().string();
        ask_whole_text(found->second, "Kivo : un changement de " + name +
                                          " contenait une demi-paire UTF-16, lue comme « \uFFFD » ; les diagnostics peuvent "
                                          "parler de ce caractère");
    }

    // The server's text of `doc` may differ from the editor's: said, and the whole text
    // asked for at the next change where the client can be asked.
    void ask_whole_text(Document& doc, string said) {
        if (can_resync) {
            if (!doc.resyncing) {
                doc.resyncing = true;
                json selector = json::array({json{{"pattern", doc.path}}});
                json registration = {{"id", "kivo-resync"},
                                     {"method", "textDocument/didChange"},
                                     {"registerOptions", {{"documentSelector", selector}, {"syncKind", 1}}}};
                ask("client/registerCapability", {{"registrations", json::array({registration})}});
            }
            said += " jusqu'au prochain changement, qui renverra le texte entier.";
        } else {
            said += " : fermez et rouvrez le fichier pour le relire entier.";
        }
        send({{"jsonrpc", "2.0"}, {"method", "window/showMessage"}, {"params", {{"type", 2}, {"message", said}}}});
    }

    void answer(const json& id, const string& method, const json& params) {
        if (shut_down) throw ProtocolError{invalid_request, "le serveur est arrêté (shutdown reçu)"};
        if (!initialized && method != "initialize") throw ProtocolError{server_not_initialized, "initialize d'abord"};
        const Method* row = find_method(method);
        if (row == nullptr || row->request == nullptr) throw ProtocolError{method_not_found, "méthode inconnue : " + method};
        json result = (this->*row->request)(params);
        send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    }

    void notify(const string& method, const json& params) {
        if (method == "exit") {
            ended = true;
            return;
        }
        // Before initialize and after shutdown, notifications are dropped.
        if (!initialized || shut_down) return;
        const Method* row = find_method(method);
        // Unknown notifications ($/cancelRequest among them: every request is answered
        // before the next message is read) are dropped.
        if (row == nullptr || row->notification == nullptr) return;
        (this->*row->notification)(params);
    }

    // ---- lifecycle

    json initialize(const json& params) {
        if (initialized) throw ProtocolError{invalid_request, "initialize déjà reçu"};
        if (!params.is_object()) throw ProtocolError{invalid_params, "objet attendu"};
        // Relative module paths start where the editor's folder is, as when running from there.
        string folder;
        auto folders = params.find("workspaceFolders");
        if (folders != params.end() && folders->is_array() && !folders->empty() && folders->front().is_object()) {
            auto uri = folders->front().find("uri");
            if (uri != folders->front().end() && uri->is_string()) folder = path_from_uri(uri->get<string>());
        }
        auto root_uri = params.find("rootUri");
        if (folder.empty() && root_uri != params.end() && root_uri->is_string()) folder = path_from_uri(root_uri->get<string>());
        auto root_path = params.find("rootPath");
        if (folder.empty() && root_path != params.end() && root_path->is_string()) folder = root_path->get<string>();
        if (!folder.empty() && folder.front() == '/') {
            root = resolve_path("/", folder);
            root_given = true;
        }
        auto flag = [&](std::initializer_list<const char*> keys) {
            const json* at = &params;
            for (const char* key : keys) {
                if (!at->is_object()) return false;
                auto found = at->find(key);
                if (found == at->end()) return false;
                at = &*found;
            }
            return at->is_boolean() && at->get<bool>();
        };
        can_watch = flag({"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"});
        can_resync = flag({"capabilities", "textDocument", "synchronization", "dynamicRegistration"});
        can_insert_replace = flag({"capabilities", "textDocument", "completion", "completionItem", "insertReplaceSupport"});
        can_snippet = flag({"capabilities", "textDocument", "completion", "completionItem", "snippetSupport"});
        initialized = true;
        json capabilities = {
            {"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", SYNC_INCREMENTAL}, {"save", {{"includeText", false}}}}},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
            {"hoverProvider", true},
            {"completionProvider", {{"triggerCharacters", {".", "("}}, {"resolveProvider", false}}},
            {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
            {"definitionProvider", true},
            {"documentSymbolProvider", true},
            {"referencesProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"documentHighlightProvider", true},
            {"foldingRangeProvider", true},
        };
        return {{"capabilities", capabilities}, {"serverInfo", {{"name", "kivo"}, {"version", KIVO_VERSION}}}};
    }

    // A request of ours; its answer is not waited for (answers are dropped on arrival).
    void ask(const string& method, json params) {
        send({{"jsonrpc", "2.0"}, {"id", "kivo-" + std::to_string(++registrations)}, {"method", method}, {"params", params}});
    }

    // Modules change on the disk (a teacher's new version, another editor): the client
    // says so, and the scripts that read them are checked again.
    void initialized_notification(const json&) {
        if (!can_watch) return;
        json watchers = json::array({json{{"globPattern", "**/*.kim"}}, json{{"globPattern", "**/*.c"}}});
        json registration = {{"id", "kivo-modules"},
                             {"method", "workspace/didChangeWatchedFiles"},
                             {"registerOptions", {{"watchers", watchers}}}};
        ask("client/registerCapability", {{"registrations", json::array({registration})}});
    }

    void did_change_watched_files(const json& params) {
        const json& changes = member(params, "changes", "changements");
        if (!changes.is_array()) throw ProtocolError{invalid_params, "« changes » doit être un tableau"};
        for (const json& change : changes) {
            string path = path_from_uri(text_member(change, "uri"));
            if (!path.empty()) touched(path);
        }
    }

    void did_save(const json& params) { touched(document(params).path); }

    json shutdown(const json&) {
        shut_down = true;
        return nullptr;
    }

    // ---- documents

    Document& document(const json& params) {
        string uri = text_member(member(params, "textDocument", "identifiant du document"), "uri");
        auto found = documents.find(uri);
        if (found == documents.end()) throw ProtocolError{invalid_params, "document non ouvert : " + uri};
        return found->second;
    }

    void did_open(const json& params) {
        const json& item = member(params, "textDocument", "document");
        Document document;
        document.uri = text_member(item, "uri");
        document.text = text_member(item, "text");
        const json* version = optional_member(item, "version");
        if (version != nullptr && version->is_number_integer()) document.version = version->get<long long>();
        document.path = path_from_uri(document.uri);
        if (document.path.empty() || document.path.front() != '/') {
            // An unsaved buffer: checked as a script (or a module, by its name) in the root folder.
            string name = document.uri.substr(document.uri.find_last_of("/:") + 1);
            bool named = name.size() > 3 && (name.ends_with(".ki") || name.ends_with(".kim"));
            document.path = resolve_path(root, named ? name : "sans-titre.ki");
        }
        string uri = document.uri;
        documents[uri] = std::move(document);
        touched(documents[uri].path);
    }

    void did_change(const json& params) {
        Document& doc = document(params);
        const json* version = optional_member(member(params, "textDocument", "document"), "version");
        const json& changes = member(params, "contentChanges", "changements");
        if (!changes.is_array()) throw ProtocolError{invalid_params, "« contentChanges » doit être un tableau"};
        for (const json& change : changes) {
            // A change that cannot be read leaves the text as the ones before it made it.
            string text;
            const json* range = nullptr;
            try {
                text = text_member(change, "text");
                range = optional_member(change, "range");
                if (range != nullptr && !range->is_null()) {
                    position_member(*range, "start");
                    position_member(*range, "end");
                }
            } catch (const ProtocolError& error) {
                ask_whole_text(doc, "Kivo : un changement de " + std::filesystem::path(doc.path).filename().string() +
                                        " n'a pas pu être appliqué (" + error.message + ") ; le texte peut différer");
                touched(doc.path);
                return;
            }
            if (range == nullptr || range->is_null()) {
                doc.text = std::move(text);
                if (doc.resyncing) {
                    doc.resyncing = false;
                    json registration = {{"id", "kivo-resync"}, {"method", "textDocument/didChange"}};
                    // The protocol spells it so.
                    ask("client/unregisterCapability", {{"unregisterations", json::array({registration})}});
                }
                continue;
            }
            LineIndex lines(doc.text);
            std::size_t from = lines.offset(position_member(*range, "start"));
            std::size_t to = lines.offset(position_member(*range, "end"));
            replace_range(doc.text, from, to, text);
        }
        if (version != nullptr && version->is_number_integer()) doc.version = version->get<long long>();
        touched(doc.path);
    }

    void did_close(const json& params) {
        Document& doc = document(params);
        string uri = doc.uri;
        string path = doc.path;
        documents.erase(uri);
        send_diagnostics(uri, json::array(), nullptr);
        touched(path);
    }

    // A document's text changed: it, and every open document whose check read it, is stale.
    void touched(const string& path) {
        for (auto& [uri, doc] : documents) {
            bool reads = doc.path == path;
            if (doc.analysis) {
                for (const string& file : doc.analysis->files_read) reads = reads || file == path;
            }
            if (reads) {
                doc.analysis.reset();
                doc.changed = true;
            }
        }
    }

    // An open document's text, else the file's on the disk.
    std::optional<string> read_file(const string& path) const {
        for (const auto& [uri, doc] : documents) {
            if (doc.path == path) return doc.text;
        }
        return disk(path);
    }

    const Analysis& analysis(Document& doc) {
        if (!doc.analysis) {
            doc.analysis =
                analyse(state, doc.path, doc.text, folder_of(doc), [this](const string& path) { return read_file(path); });
        }
        return *doc.analysis;
    }

    void send_diagnostics(const string& uri, json diagnostics, const Document* doc) {
        json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
        if (doc != nullptr) params["version"] = doc->version;
        send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
    }

    // A finding in the protocol's words; its mends travel in `data`, for codeAction.
    json diagnostic_json(const LineIndex& lines, const Diagnostic& finding) {
        json range = name_range(lines, finding.line, finding.column, finding.length);
        json out = {{"range", range},
                    {"severity", finding.error ? SEVERITY_ERROR : SEVERITY_WARNING},
                    {"source", "kivo"},
                    {"message", finding.message}};
        if (!finding.command.empty()) {
            out["code"] = finding.command;
            // The entry's heading, as Markdown readers name it: "### ki.console" is #kiconsole.
            const HelpEntry* entry = find_help_entry(finding.command.c_str());
            if (entry != nullptr && !reference.empty()) {
                string anchor;
                for (char c : entry->name) {
                    if (c != '.') anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                out["codeDescription"] = {{"href", uri_from_path(reference) + "#" + anchor}};
            }
        }
        if (!finding.fixes.empty()) {
            json fixes = json::array();
            for (const FindingFix& fix : finding.fixes) {
                json edits = json::array();
                for (const FindingEdit& edit : fix.edits) {
                    edits.push_back({{"range", edit_range(lines, edit)}, {"newText", edit.text}});
                }
                fixes.push_back({{"title", fix.title}, {"edits", edits}});
            }
            out["data"] = {{"fixes", fixes}};
        }
        if (!finding.related.empty()) {
            json related = json::array();
            for (const Related& place : finding.related) {
                string text = read_file(place.place.path).value_or(string());
                related.push_back({{"location",
                                    {{"uri", uri_for(place.place.path)},
                                     {"range", name_range(LineIndex(text), place.place.line, place.place.column, place.length)}}},
                                   {"message", place.message}});
            }
            out["relatedInformation"] = related;
        }
        return out;
    }

    // The URI under which a file is open, else its file: URI.
    string uri_for(const string& path) const {
        for (const auto& [uri, doc] : documents) {
            if (doc.path == path) return uri;
        }
        return uri_from_path(path);
    }

    void idle() {
        if (!initialized || shut_down) return;
        bool any = false;
        for (auto& [uri, doc] : documents) {
            if (!doc.changed) continue;
            doc.changed = false;
            any = true;
            LineIndex lines(doc.text);
            json diagnostics = json::array();
            for (const Diagnostic& finding : analysis(doc).diagnostics) diagnostics.push_back(diagnostic_json(lines, finding));
            send_diagnostics(uri, std::move(diagnostics), &doc);
        }
        if (any) publish_elsewhere();
    }

    // The findings inside the modules that open scripts load, on the modules' own URIs
    // (a module open in the editor has its own check), each once.
    void publish_elsewhere() {
        std::map<string, json> now;
        for (auto& [uri, doc] : documents) {
            for (const auto& [path, findings] : analysis(doc).elsewhere) {
                bool open = false;
                for (const auto& [other_uri, other] : documents) open = open || other.path == path;
                if (open) continue;
                string text = read_file(path).value_or(string());
                LineIndex lines(text);
                json& list = now.try_emplace(uri_from_path(path), json::array()).first->second;
                for (const Diagnostic& finding : findings) {
                    json one = diagnostic_json(lines, finding);
                    if (std::find(list.begin(), list.end(), one) == list.end()) list.push_back(std::move(one));
                }
            }
        }
        for (auto& [uri, list] : now) {
            string said = dump(list);
            auto last = published_elsewhere.find(uri);
            if (last != published_elsewhere.end() && last->second == said) continue;
            published_elsewhere[uri] = said;
            send_diagnostics(uri, std::move(list), nullptr);
        }
        for (auto it = published_elsewhere.begin(); it != published_elsewhere.end();) {
            if (now.count(it->first) != 0) {
                ++it;
                continue;
            }
            send_diagnostics(it->first, json::array(), nullptr);
            it = published_elsewhere.erase(it);
        }
    }

    // ---- quick fixes: the mends the checker is sure of, carried by the diagnostics.

    json code_action(const json& params) {
        Document& doc = document(params);
        const json& context = member(params, "context", "contexte");
        const json* only = optional_member(context, "only");
        if (only != nullptr && only->is_array() && !only->empty() &&
            std::none_of(only->begin(), only->end(), [](const json& kind) { return kind == "quickfix"; })) {
            return json::array();
        }
        const json* given = optional_member(context, "diagnostics");
        json diagnostics = given != nullptr && given->is_array() ? *given : json::array();
        // A client that keeps no data: the server's own findings on those ranges.
        LineIndex lines(doc.text);
        for (json& diagnostic : diagnostics) {
            if (!diagnostic.is_object() || diagnostic.contains("data")) continue;
            for (const Diagnostic& finding : analysis(doc).diagnostics) {
                json mine = diagnostic_json(lines, finding);
                if (mine["range"] == diagnostic.value("range", json()) && mine["message"] == diagnostic.value("message", json())) {
                    diagnostic["data"] = mine.value("data", json());
                }
            }
        }
        json actions = json::array();
        for (const json& diagnostic : diagnostics) {
            if (!diagnostic.is_object()) continue;
            const json* data = optional_member(diagnostic, "data");
            if (data == nullptr || !data->is_object() || !data->contains("fixes") || !(*data)["fixes"].is_array()) continue;
            bool first = true;
            for (const json& fix : (*data)["fixes"]) {
                if (!fix.is_object() || !fix.contains("edits")) continue;
                actions.push_back({{"title", fix.value("title", "Corriger")},
                                   {"kind", "quickfix"},
                                   {"diagnostics", {diagnostic}},
                                   {"isPreferred", first},
                                   {"edit", {{"changes", {{doc.uri, fix["edits"]}}}}}});
                first = false;
            }
        }
        return actions;
    }

    // ---- what the cursor is on

    struct Cursor {
        Document* doc;
        LineIndex lines;
        Position position;
        string_view line;
        std::size_t byte;  // in the line
    };

    Cursor cursor(const json& params) {
        Document& doc = document(params);
        Position position = position_member(params, "position");
        LineIndex lines(doc.text);
        string_view line = lines.line(position.line);
        return {&doc, lines, position, line, bytes_for_units(line, position.character)};
    }

    const Name* function_named(const Analysis& facts, string_view name) const {
        for (const Name& function : facts.functions) {
            if (function.name == name) return &function;
        }
        return nullptr;
    }

    // The text of a line of any file the analysis names.
    string line_of(const NamePlace& place) const {
        std::optional<string> text = read_file(place.path);
        if (!text) return {};
        LineIndex lines(*text);
        return string(lines.line(place.line > 0 ? place.line - 1 : 0));
    }

    // Where the paths a document writes start: the client's folder, else its own, as
    // `kivo script.ki` run from there.
    string folder_of(const Document& doc) const {
        if (root_given) return root;
        string folder = std::filesystem::path(doc.path).parent_path().string();
        return folder.empty() ? root : folder;
    }

    string shown_path(const Document& doc, const string& path) const {
        string prefix = folder_of(doc) + "/";
        return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
    }

    json location(const Document& doc, const NamePlace& place, std::size_t length) {
        string uri = place.path == doc.path ? doc.uri : uri_from_path(place.path);
        string text = read_file(place.path).value_or(string());
        return {{"uri", uri}, {"range", name_range(LineIndex(text), place.line, place.column, length)}};
    }

    // The files with that extension in `root` and its folders, two levels down, as paths
    // from there; hidden folders passed over; at most MAX_LISTED_FILES.
    std::vector<string> files_in(const string& folder, const char* extension) const {
        std::vector<string> found;
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && walk != std::filesystem::recursive_directory_iterator() && found.size() < MAX_LISTED_FILES;
             walk.increment(error)) {
            const std::filesystem::path& path = walk->path();
            bool hidden = path.filename().string().starts_with(".") || path.filename() == "node_modules";
            if (walk->is_directory(error) && (hidden || walk.depth() >= 2)) walk.disable_recursion_pending();
            if (!hidden && path.extension() == extension && walk->is_regular_file(error)) {
                found.push_back(path.lexically_relative(folder).string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The path of the ki.lire.module('...') or ki.package.charge('...') under the cursor.
    const Name* file_at(const Analysis& facts, const Cursor& at) const {
        for (const auto* names : {&facts.modules, &facts.packages}) {
            for (const Name& file : *names) {
                if (file.place.path != at.doc->path || file.place.line != at.position.line + 1) continue;
                std::size_t first = bytes_for_characters(at.line, file.place.column > 0 ? file.place.column - 1 : 0);
                // From the '(' before the path to the end of the line.
                if (at.byte + 1 >= first) return &file;
            }
        }
        return nullptr;
    }

    // ---- requests on a document

    json hover(const json& params) {
        Cursor at = cursor(params);
        std::size_t start = 0;
        string name(name_around(at.line, at.byte, start));
        if (name.empty()) return nullptr;
        std::size_t end = start + name.size();
        json range = range_json({at.position.line, utf16_units(at.line, start)}, {at.position.line, utf16_units(at.line, end)});
        string markdown;
        if (name.starts_with("kiv.")) {
            if (const Name* function = function_named(analysis(*at.doc), name)) {
                markdown = "```kivo\n" + line_of(function->place) + "\n```\n\nFonction `" + name + "`, définie ligne " +
                           std::to_string(function->place.line) + " de " + shown_path(*at.doc, function->place.path);
            }
        } else if (!name.starts_with("ki.")) {
            for (const Name& variable : analysis(*at.doc).variables) {
                if (variable.name != name) continue;
                markdown = "Variable `" + name + "`, donnée en dernier ligne " + std::to_string(variable.place.line) +
                           " de " + shown_path(*at.doc, variable.place.path) + " :\n\n```kivo\n" + line_of(variable.place) + "\n```";
            }
        }
        const Name* file = markdown.empty() ? file_at(analysis(*at.doc), at) : nullptr;
        if (file != nullptr) {
            // What the module or the C file brings, as the check found it.
            string target = resolve_path(folder_of(*at.doc), file->name);
            markdown = "`" + file->name + "` (" + shown_path(*at.doc, target) + ")";
            for (const Name& function : analysis(*at.doc).functions) {
                if (function.place.path != target) continue;
                markdown += "\n- `" + function.name + "`, ligne " + std::to_string(function.place.line);
            }
        }
        if (markdown.empty()) {
            // A command's name, or else the entry of the row that the line runs.
            const HelpEntry* entry = name.starts_with("ki") ? find_help_entry(name.c_str()) : nullptr;
            if (entry == nullptr && name.starts_with("ki")) {
                const Command* row = find_command(state, string(at.line).c_str());
                if (row != nullptr) entry = find_help_entry(row->name);
            }
            if (entry == nullptr) return nullptr;
            markdown = help_markdown(*entry);
        }
        return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", range}};
    }

    json completion(const json& params) {
        Cursor at = cursor(params);
        string_view before = at.line.substr(0, at.byte);
        std::size_t start = before.size();
        while (start > 0 && is_name_byte(before[start - 1])) --start;
        string_view typed = before.substr(start);
        // What accepting replaces: up to the cursor, or the whole name under it (ki.co|ns
        // gives ki.console, not ki.consolens), each as the client can take it.
        std::size_t end = at.byte;
        while (end < at.line.size() && is_name_byte(at.line[end])) ++end;
        json replace = range_json({at.position.line, utf16_units(at.line, start)}, at.position);
        json whole = range_json({at.position.line, utf16_units(at.line, start)}, {at.position.line, utf16_units(at.line, end)});
        json items = json::array();
        auto add = [&](json item) {
            json text = item.contains("insertText") ? item["insertText"] : item["label"];
            item.erase("insertText");
            if (can_insert_replace) {
                item["textEdit"] = {{"newText", text}, {"insert", replace}, {"replace", whole}};
            } else {
                item["textEdit"] = {{"range", whole}, {"newText", text}};
            }
            items.push_back(std::move(item));
        };
        const Analysis& facts = analysis(*at.doc);
        bool functions_only = typed.starts_with("kiv");
        // Inside a text (a function's code among them) the commands and functions are offered,
        // inside parentheses the variables.
        Nesting nesting = nesting_before(before);
        if (nesting.quoted) {
            // The path of a module or a C file, inside its quotes: the files of the folder.
            const Command* row = find_command(state, string(at.line).c_str());
            if (row != nullptr && (row->arguments == Arguments::module || row->arguments == Arguments::package)) {
                std::size_t quote = before.rfind('\'');
                replace = range_json({at.position.line, utf16_units(at.line, quote + 1)}, at.position);
                whole = replace;
                for (const string& file : files_in(folder_of(*at.doc), row->arguments == Arguments::module ? ".kim" : ".c")) {
                    add({{"label", file}, {"kind", COMPLETION_FILE}});
                }
                return {{"isIncomplete", false}, {"items", items}};
            }
            // The colour words, inside ki.color.console('.
            if (row != nullptr && std::strcmp(row->name, "ki.color.console") == 0) {
                std::size_t quote = before.rfind('\'');
                replace = range_json({at.position.line, utf16_units(at.line, quote + 1)}, at.position);
                std::size_t stop = at.byte;
                while (stop < at.line.size() && at.line[stop] != '\'' && at.line[stop] != ')') ++stop;
                whole = range_json({at.position.line, utf16_units(at.line, quote + 1)}, {at.position.line, utf16_units(at.line, stop)});
                for (std::size_t i = 0; i < color_count(); ++i) add({{"label", color_name(i)}, {"kind", COMPLETION_COLOR}});
                return {{"isIncomplete", false}, {"items", items}};
            }
            // Inside a text, nothing, but for a definition's body, which is code.
            if (row == nullptr || row->arguments != Arguments::function) return {{"isIncomplete", false}, {"items", items}};
        }
        if (!nesting.quoted && nesting.parentheses > 0 && !typed.starts_with("ki")) {
            for (const Name& variable : facts.variables) {
                add({{"label", variable.name},
                     {"kind", COMPLETION_VARIABLE},
                     {"detail", "variable (ligne " + std::to_string(variable.place.line) + ")"}});
            }
            return {{"isIncomplete", false}, {"items", items}};
        }
        for (const Name& function : facts.functions) {
            add({{"label", function.name},
                 {"kind", COMPLETION_FUNCTION},
                 {"detail", "fonction, " + shown_path(*at.doc, function.place.path) + ":" + std::to_string(function.place.line)}});
        }
        if (!functions_only) {
            for (const json& item : command_items) add(item);
            // A condition and its block in one go, where the client takes snippets and the line is new.
            if (can_snippet && !nesting.quoted && check::trim_view(before.substr(0, start)).empty()) {
                add({{"label", "ki.if … ki.alors { … }"},
                     {"kind", COMPLETION_SNIPPET},
                     {"filterText", "ki.if"},
                     {"insertTextFormat", INSERT_SNIPPET},
                     {"detail", "condition et bloc"},
                     {"insertText", "ki.if(${1:age} >= ${2:18})\nki.alors {\n${3:ki.console('Majeur')}\n}\n$0"}});
                add({{"label", "ki.if … ki.alors { … } ki.autre { … }"},
                     {"kind", COMPLETION_SNIPPET},
                     {"filterText", "ki.if"},
                     {"insertTextFormat", INSERT_SNIPPET},
                     {"detail", "condition et deux blocs"},
                     {"insertText", "ki.if(${1:age} >= ${2:18})\nki.alors {\n${3:ki.console('Majeur')}\n}\nki.autre {\n${4:ki.console('Mineur')}\n}\n$0"}});
            }
        }
        return {{"isIncomplete", false}, {"items", items}};
    }

    // Inside a command's parentheses: its --aide syntax lines, the one naming the row first.
    // Each parameter is a range of its label; the active one is the piece the cursor is in,
    // counted by the commas before it outside texts.
    json signature_help(const json& params) {
        Cursor at = cursor(params);
        string_view before = at.line.substr(0, at.byte);
        if (nesting_before(before).parentheses == 0) return nullptr;
        const Command* row = find_command(state, string(at.line).c_str());
        const HelpEntry* entry = row != nullptr && !is_catch_all(*row) ? find_help_entry(row->name) : nullptr;
        if (entry == nullptr || entry->syntax.empty()) return nullptr;
        std::size_t active = 0;
        bool quoted = false;
        for (std::size_t i = before.find('(') + 1; i < before.size(); ++i) {
            if (before[i] == '\'') quoted = !quoted;
            else if (!quoted && before[i] == ',') ++active;
        }
        json signatures = json::array();
        auto add = [&](const string& form) {
            // The row's own parameters, each where its name stands in the syntax line; the
            // pieces between the commas for a row without them.
            std::vector<std::pair<std::size_t, std::size_t>> ranges;
            if (row->signature != nullptr) {
                std::size_t after = form.find('(');
                for (const Parameter& parameter : row->signature->parameters) {
                    std::size_t named = after == string::npos ? string::npos : form.find(parameter.name, after);
                    if (named == string::npos) {
                        ranges.clear();
                        break;
                    }
                    ranges.emplace_back(named, named + std::strlen(parameter.name));
                    after = named + std::strlen(parameter.name);
                }
            }
            if (ranges.empty()) ranges = parameter_ranges(form);
            json parameters = json::array();
            for (auto [from, to] : ranges) {
                parameters.push_back({{"label", {utf16_units(form, from), utf16_units(form, to)}}});
            }
            signatures.push_back({{"label", form}, {"documentation", entry->explanation}, {"parameters", parameters}});
        };
        for (const string& form : entry->syntax) {
            if (form.find(row->name) != string::npos) add(form);
        }
        if (signatures.empty()) add(entry->syntax.front());
        std::size_t count = signatures[0]["parameters"].size();
        // Past the last parameter (ki.math.moyenne's numbers...), the last one stays lit.
        if (count > 0 && active >= count) active = count - 1;
        return {{"signatures", signatures}, {"activeSignature", 0}, {"activeParameter", active}};
    }

    json definition(const json& params) {
        Cursor at = cursor(params);
        const Analysis& facts = analysis(*at.doc);
        std::size_t start = 0;
        string name(name_around(at.line, at.byte, start));
        if (name.starts_with("kiv.")) {
            if (const Name* function = function_named(facts, name)) {
                return location(*at.doc, function->place, function->name.size());
            }
        }
        // A variable: the place where the script last sets it.
        if (!name.empty() && !name.starts_with("ki.") && !name.starts_with("kiv.")) {
            for (const Name& variable : facts.variables) {
                if (variable.name == name) return location(*at.doc, variable.place, variable.name.size());
            }
        }
        if (const Name* file = file_at(facts, at)) {
            string target = resolve_path(folder_of(*at.doc), file->name);
            if (!read_file(target)) return nullptr;
            string uri = uri_from_path(target);
            for (const auto& [open_uri, doc] : documents) {
                if (doc.path == target) uri = open_uri;
            }
            return {{"uri", uri}, {"range", range_json({0, 0}, {0, 0})}};
        }
        return nullptr;
    }

    json document_symbol(const json& params) {
        Document& doc = document(params);
        const Analysis& facts = analysis(doc);
        LineIndex lines(doc.text);
        json symbols = json::array();
        auto add = [&](const Name& name, int kind, const char* detail, std::size_t length) {
            std::size_t line = name.place.line > 0 ? name.place.line - 1 : 0;
            json whole = range_json({line, 0}, {line, utf16_units(lines.line(line), lines.line(line).size())});
            symbols.push_back({{"name", name.name},
                               {"detail", detail},
                               {"kind", kind},
                               {"range", whole},
                               {"selectionRange", name_range(lines, name.place.line, name.place.column, length)}});
        };
        for (const Name& function : facts.functions) {
            if (function.place.path == doc.path) add(function, SYMBOL_FUNCTION, "ki.fonction", function.name.size());
        }
        for (const Name& module : facts.modules) {
            // The path is placed at its opening quote.
            if (module.place.path == doc.path) add(module, SYMBOL_FILE, "ki.lire.module", module.name.size() + 2);
        }
        // A block spans its lines, up to its '}' (to the end for one left open).
        for (const Block& block : facts.blocks) {
            std::size_t first = block.open_line > 0 ? block.open_line - 1 : 0;
            std::size_t last = block.close_line > 0 ? block.close_line - 1 : lines.count() - 1;
            json whole = range_json({first, 0}, {last, utf16_units(lines.line(last), lines.line(last).size())});
            symbols.push_back({{"name", block.word},
                               {"detail", block.close_line > 0 ? "lignes " + std::to_string(block.open_line) + " à " +
                                                                     std::to_string(block.close_line)
                                                               : "bloc non fermé"},
                               {"kind", SYMBOL_BLOCK},
                               {"range", whole},
                               {"selectionRange", name_range(lines, block.open_line, block.open_column, block.word.size())}});
        }
        std::stable_sort(symbols.begin(), symbols.end(), [](const json& a, const json& b) {
            return a["range"]["start"]["line"].get<std::size_t>() < b["range"]["start"]["line"].get<std::size_t>();
        });
        return symbols;
    }

    // ---- the names of a script and its modules: references, rename, highlight

    // The kiv. function or the variable under the cursor, known to the analysis, with its
    // place in the line; empty when the cursor is on nothing of the kind.
    struct Target {
        string name;
        bool function = false;
        std::size_t start = 0;  // byte in the cursor's line
    };

    Target target_at(const Cursor& at) {
        std::size_t start = 0;
        string name(name_around(at.line, at.byte, start));
        if (name.empty() || name.starts_with("ki.") || name == "kiv") return {};
        const Analysis& facts = analysis(*at.doc);
        bool function = name.starts_with("kiv.");
        bool known = function ? function_named(facts, name) != nullptr
                              : std::any_of(facts.variables.begin(), facts.variables.end(),
                                            [&](const Name& variable) { return variable.name == name; });
        // The name must stand there as code, not inside a text.
        auto places = name_places(at.line, name);
        if (!known || std::find(places.begin(), places.end(), start) == places.end()) return {};
        return {name, function, start};
    }

    // The files a rename reaches: the document, the modules it loads, and the other open
    // documents that load one of them.
    std::vector<string> files_of(Document& doc) {
        std::vector<string> files = {doc.path};
        for (const Name& module : analysis(doc).modules) files.push_back(resolve_path(folder_of(doc), module.name));
        for (auto& [uri, other] : documents) {
            if (&other == &doc) continue;
            for (const string& read : analysis(other).files_read) {
                if (std::find(files.begin() + 1, files.end(), read) != files.end()) {
                    files.push_back(other.path);
                    break;
                }
            }
        }
        std::sort(files.begin() + 1, files.end());
        files.erase(std::unique(files.begin() + 1, files.end()), files.end());
        return files;
    }

    // Each place of `name` in the file, as protocol ranges.
    json places_in(const string& text, string_view name) {
        LineIndex lines(text);
        json ranges = json::array();
        for (std::size_t number = 0; number < lines.count(); ++number) {
            string_view line = lines.line(number);
            for (std::size_t at : name_places(line, name)) {
                ranges.push_back(range_json({number, utf16_units(line, at)}, {number, utf16_units(line, at + name.size())}));
            }
        }
        return ranges;
    }

    // Every place of the target, by URI.
    std::map<string, json> places_of(Document& doc, const Target& target) {
        std::map<string, json> found;
        for (const string& path : files_of(doc)) {
            std::optional<string> text = read_file(path);
            if (!text) continue;
            // A variable lives in the script: its modules hold only definitions, whose bodies
            // may read it by its name too.
            json ranges = places_in(*text, target.name);
            if (!ranges.empty()) found[uri_for(path)] = std::move(ranges);
        }
        return found;
    }

    json references(const json& params) {
        Cursor at = cursor(params);
        Target target = target_at(at);
        if (target.name.empty()) return nullptr;
        json locations = json::array();
        for (auto& [uri, ranges] : places_of(*at.doc, target)) {
            for (json& range : ranges) locations.push_back({{"uri", uri}, {"range", std::move(range)}});
        }
        return locations;
    }

    json prepare_rename(const json& params) {
        Cursor at = cursor(params);
        Target target = target_at(at);
        if (target.name.empty()) return nullptr;
        std::size_t line = at.position.line;
        return {{"range", range_json({line, utf16_units(at.line, target.start)},
                                     {line, utf16_units(at.line, target.start + target.name.size())})},
                {"placeholder", target.name}};
    }

    json rename(const json& params) {
        Cursor at = cursor(params);
        string wanted = text_member(params, "newName");
        Target target = target_at(at);
        if (target.name.empty()) throw ProtocolError{invalid_params, "ici, rien à renommer : une fonction kiv. ou une variable"};
        if (!valid_new_name(wanted, target.function)) {
            throw ProtocolError{invalid_params, target.function ? "« " + wanted + " » n'est pas un nom de fonction (kiv.nom)"
                                                                : "« " + wanted + " » n'est pas un nom de variable"};
        }
        json changes = json::object();
        for (auto& [uri, ranges] : places_of(*at.doc, target)) {
            json edits = json::array();
            for (json& range : ranges) edits.push_back({{"range", std::move(range)}, {"newText", wanted}});
            changes[uri] = std::move(edits);
        }
        return {{"changes", changes}};
    }

    json document_highlight(const json& params) {
        Cursor at = cursor(params);
        Target target = target_at(at);
        if (target.name.empty()) return nullptr;
        LineIndex lines(at.doc->text);
        json highlights = json::array();
        for (std::size_t number = 0; number < lines.count(); ++number) {
            string_view line = lines.line(number);
            for (std::size_t byte : name_places(line, target.name)) {
                // Written where it is defined or set: its definition, a ki.variable, ki.input or ki.for.
                string_view before = check::trim_view(line.substr(0, byte));
                bool sets = target.function ? before.ends_with("ki.fonction(")
                                            : before == "ki.variable" || before.ends_with("ki.input(") ||
                                                  before.ends_with("ki.for(");
                        highlights.push_back(
                    {{"range", range_json({number, utf16_units(line, byte)}, {number, utf16_units(line, byte + target.name.size())})},
                     {"kind", sets ? HIGHLIGHT_WRITE : HIGHLIGHT_READ}});
            }
        }
        return highlights;
    }

    // ki.alors / ki.autre blocks to their '}', and runs of comment lines.
    json folding_range(const json& params) {
        Document& doc = document(params);
        LineIndex lines(doc.text);
        json ranges = json::array();
        for (const Block& block : analysis(doc).blocks) {
            std::size_t first = block.open_line - 1;
            std::size_t last = block.close_line > 0 ? block.close_line - 1 : lines.count() - 1;
            // Up to the line before the '}', so that the '}' stays in sight.
            if (last > first + 1) ranges.push_back({{"startLine", first}, {"endLine", last - 1}});
        }
        std::size_t run = 0;
        for (std::size_t number = 0; number <= lines.count(); ++number) {
            string_view line = number < lines.count() ? check::trim_view(lines.line(number)) : string_view();
            if (number < lines.count() && line.starts_with("#")) {
                ++run;
                continue;
            }
            if (run >= 2) ranges.push_back({{"startLine", number - run}, {"endLine", number - 1}, {"kind", "comment"}});
            run = 0;
        }
        return ranges;
    }
};

const Session::Impl::Method* Session::Impl::find_method(const string& name) {
    static const Method methods[] = {
        {"initialize", &Impl::initialize, nullptr},
        {"initialized", nullptr, &Impl::initialized_notification},
        {"shutdown", &Impl::shutdown, nullptr},
        {"textDocument/didOpen", nullptr, &Impl::did_open},
        {"textDocument/didChange", nullptr, &Impl::did_change},
        {"textDocument/didClose", nullptr, &Impl::did_close},
        {"textDocument/didSave", nullptr, &Impl::did_save},
        {"workspace/didChangeWatchedFiles", nullptr, &Impl::did_change_watched_files},
        {"textDocument/codeAction", &Impl::code_action, nullptr},
        {"textDocument/hover", &Impl::hover, nullptr},
        {"textDocument/completion", &Impl::completion, nullptr},
        {"textDocument/signatureHelp", &Impl::signature_help, nullptr},
        {"textDocument/definition", &Impl::definition, nullptr},
        {"textDocument/documentSymbol", &Impl::document_symbol, nullptr},
        {"textDocument/references", &Impl::references, nullptr},
        {"textDocument/prepareRename", &Impl::prepare_rename, nullptr},
        {"textDocument/rename", &Impl::rename, nullptr},
        {"textDocument/documentHighlight", &Impl::document_highlight, nullptr},
        {"textDocument/foldingRange", &Impl::folding_range, nullptr},
    };
    for (const Method& method : methods) {
        if (name == method.name) return &method;
    }
    return nullptr;
}

bool server_built_in() { return true; }

Session::Session(const State& state, std::function<void(std::string_view)> write, FileReader disk)
    : impl_(std::make_unique<Impl>(state, std::move(write), std::move(disk))) {}
Session::~Session() = default;

void Session::receive(std::string_view body) { impl_->receive(body); }

void Session::receive_malformed(std::string_view problem) {
    impl_->reply_error(nullptr, parse_error, "en-tête illisible : " + string(problem));
}

void Session::idle() { impl_->idle(); }
bool Session::ended() const { return impl_->ended; }
void Session::close() { impl_->ended = true; }
int Session::status() const { return impl_->shut_down ? 0 : 1; }

int run_language_server(const State& state) {
    // A client that goes away ends the session through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    bool write_failed = false;
    Session* session_ref = nullptr;
    Session session(state, [&](std::string_view framed) {
        if (std::fwrite(framed.data(), 1, framed.size(), stdout) != framed.size() || std::fflush(stdout) != 0) {
            write_failed = true;
            if (session_ref != nullptr) session_ref->close();
        }
    });
    session_ref = &session;
    MessageReader reader([](char* buffer, std::size_t size) -> std::size_t {
        while (true) {
            ssize_t got = ::read(STDIN_FILENO, buffer, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) return 0;
        }
    });
    serve(session, reader, [] {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, 0) != 0;
    });
    return write_failed ? 1 : session.status();
}

}  // namespace lsp

#endif
