#include "app/prompt.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/history.h"
#include "base/escapes.h"
#include "base/platform.h"

#ifdef KIVO_HAVE_LIBEDIT
#include <dlfcn.h>
#include <histedit.h>
#endif

namespace {

PromptRead read_plain(const char* prompt, std::string& line) {
    std::fputs(prompt, stdout);
    try {
        return read_line(line) ? PromptRead::line : PromptRead::end;
    } catch (const Interrupted&) {
        std::fputs(terminal_shows_ctrl_c() ? "\n" : "^C\n", stdout);
        return PromptRead::interrupted;
    }
}

#ifdef KIVO_HAVE_LIBEDIT

// libedit is loaded only when a terminal asks for editing: linked in, it would double
// the start-up work of every script. Without it at run time the lines are plain.
struct Libedit {
    decltype(&::el_init) el_init;
    decltype(&::el_end) el_end;
    decltype(&::el_set) el_set;
    decltype(&::el_wset) el_wset;
    decltype(&::el_gets) el_gets;
    decltype(&::el_line) el_line;
    decltype(&::el_insertstr) el_insertstr;
    decltype(&::el_deletestr) el_deletestr;
    decltype(&::el_cursor) el_cursor;
    decltype(&::el_wgetc) el_wgetc;
    decltype(&::el_wpush) el_wpush;
    decltype(&::el_source) el_source;
    decltype(&::history_init) history_init;
    decltype(&::history_end) history_end;
    decltype(&::history) history;
};
#endif

// The session's data in one object, which libedit's callbacks reach too.
struct PromptSession {
#ifdef KIVO_HAVE_LIBEDIT
    Libedit lib{};
    bool editing = false;
    EditLine* editor = nullptr;
    History* history_list = nullptr;
    std::function<CompletionNames()> completion_names;
    std::string current_prompt;
    bool read_interrupted = false;
    std::unique_ptr<LineHistory> kept;
    // A second Tab at the same place lists the choices.
    std::string last_tab_line;
    bool last_tab_pending = false;
#endif
    // What an interrupted or failed run must still clean up (see prompt_at_exit).
    std::function<void()> at_exit;
    bool at_exit_registered = false;
};

PromptSession session;

#ifdef KIVO_HAVE_LIBEDIT

template <typename Function>
bool find_symbol(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool load_libedit() {
    Libedit& lib = session.lib;
    void* library = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = dlopen("libedit.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    bool complete_set = find_symbol(library, lib.el_init, "el_init") && find_symbol(library, lib.el_end, "el_end") &&
                        find_symbol(library, lib.el_set, "el_set") && find_symbol(library, lib.el_wset, "el_wset") &&
                        find_symbol(library, lib.el_gets, "el_gets") && find_symbol(library, lib.el_line, "el_line") &&
                        find_symbol(library, lib.el_insertstr, "el_insertstr") &&
                        find_symbol(library, lib.el_deletestr, "el_deletestr") &&
                        find_symbol(library, lib.el_cursor, "el_cursor") &&
                        find_symbol(library, lib.el_wgetc, "el_wgetc") &&
                        find_symbol(library, lib.el_wpush, "el_wpush") &&
                        find_symbol(library, lib.el_source, "el_source") &&
                        find_symbol(library, lib.history_init, "history_init") &&
                        find_symbol(library, lib.history_end, "history_end") &&
                        find_symbol(library, lib.history, "history");
    if (!complete_set) dlclose(library);
    return complete_set;
}

// Reads one byte of the keyboard: 1, 0 at end of input, -1 after Ctrl-C or an error.
// A signal caught before the read began counts as well as one that cuts it short.
int read_byte(unsigned char& byte) {
    while (true) {
        if (take_ctrl_c()) {
            session.read_interrupted = true;
            return -1;
        }
        // SIGTERM or SIGHUP: acted on once libedit has given the terminal back.
        if (interrupt_requested() != 0) return -1;
        // A signal that comes after the checks above must not leave the read waiting.
        if (!wait_for_input(STDIN_FILENO) && interrupt_requested() != 0) continue;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1) return 1;
        if (got == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// libedit's own reader retries a read cut by a signal, which would swallow Ctrl-C;
// this one gives up on it. It decodes UTF-8 whatever the locale says.
int read_character(EditLine*, wchar_t* out) {
    unsigned char lead = 0;
    int status = read_byte(lead);
    if (status != 1) return status;
    std::size_t more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t code = more == 3 ? lead & 0x07u : more == 2 ? lead & 0x0Fu : more == 1 ? lead & 0x1Fu : lead;
    for (std::size_t i = 0; i < more; ++i) {
        unsigned char next = 0;
        status = read_byte(next);
        if (status != 1) return status;
        code = (code << 6) | (next & 0x3Fu);
    }
    *out = static_cast<wchar_t>(code);
    return 1;
}

const char* prompt_text(EditLine*) {
    return session.current_prompt.c_str();
}

std::size_t display_width(const std::string& text) {
    std::size_t width = 0;
    for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// Lists the choices in columns, down then across, as shells do.
// The names come from the session's modules: a control byte in one is shown, not sent.
void list_choices(const std::vector<std::string>& names) {
    std::vector<std::string> choices;
    for (const std::string& name : names) choices.push_back(visible_text(name));
    winsize size{};
    std::size_t columns_on_screen = 80;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns_on_screen = size.ws_col;
    std::size_t widest = 0;
    for (const std::string& choice : choices) widest = std::max(widest, display_width(choice));
    std::size_t cell = widest + 2;
    std::size_t per_row = std::max<std::size_t>(1, columns_on_screen / cell);
    std::size_t rows = (choices.size() + per_row - 1) / per_row;
    std::fputs("\n", stdout);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t index = row; index < choices.size(); index += rows) {
            const std::string& choice = choices[index];
            std::fputs(choice.c_str(), stdout);
            if (index + rows < choices.size()) {
                for (std::size_t pad = display_width(choice); pad < cell; ++pad) std::fputc(' ', stdout);
            }
        }
        std::fputs("\n", stdout);
    }
    std::fflush(stdout);
}

// The line and the cursor: a second Tab lists only if neither has moved.
std::string whole_line_and_cursor(EditLine* el) {
    const LineInfo* info = session.lib.el_line(el);
    return std::string(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer)) + '\n' +
           std::to_string(info->cursor - info->buffer);
}

unsigned char complete(EditLine* el, int) {
    const LineInfo* info = session.lib.el_line(el);
    std::string before(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
    Completion found = complete_at(before, session.completion_names ? session.completion_names() : CompletionNames{});
    if (found.matches.empty()) return CC_REFRESH_BEEP;
    std::string typed = before.substr(found.word_start);
    std::string common = common_prefix(found.matches);
    if (common.size() > typed.size()) {
        if (session.lib.el_insertstr(el, common.c_str() + typed.size()) != 0) return CC_ERROR;
        if (found.matches.size() == 1) {
            session.last_tab_pending = false;
            return CC_REFRESH;
        }
        // Still more than one: the next Tab lists them.
        session.last_tab_pending = true;
        session.last_tab_line = whole_line_and_cursor(el);
        return CC_REFRESH_BEEP;
    }
    if (found.matches.size() == 1) return CC_REFRESH;
    std::string place = whole_line_and_cursor(el);
    if (!session.last_tab_pending || session.last_tab_line != place) {
        session.last_tab_pending = true;
        session.last_tab_line = place;
        return CC_REFRESH_BEEP;
    }
    session.last_tab_pending = false;
    list_choices(found.matches);
    return CC_REDISPLAY;
}

// Ctrl-D ends the session on an empty line and deletes elsewhere; libedit's own
// binding would also write "^D" on the screen.
unsigned char end_or_delete(EditLine* el, int) {
    const LineInfo* info = session.lib.el_line(el);
    if (info->buffer == info->lastchar) return CC_EOF;
    if (info->cursor == info->lastchar) return CC_ERROR;
    session.lib.el_cursor(el, 1);
    session.lib.el_deletestr(el, 1);
    return CC_REFRESH;
}

// Puts `text` in place of the whole line, the cursor at its end.
void replace_line(EditLine* el, const std::string& text) {
    const LineInfo* info = session.lib.el_line(el);
    int length = static_cast<int>(display_width(std::string(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer))));
    session.lib.el_cursor(el, length);
    session.lib.el_deletestr(el, length);
    if (!text.empty()) session.lib.el_insertstr(el, text.c_str());
}

void drop_last_character(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

std::string utf8(wchar_t key) {
    auto code = static_cast<char32_t>(key);
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Ctrl-R: searches back through the history for a line that holds what is typed, as
// libedit's em-inc-search-prev does, but with a French label in the prompt (libedit's
// "bck:" is written by its own code, with no setting to change it). Ctrl-R again goes
// further back, Backspace shortens the text, Enter runs the line found, Ctrl-G puts the
// line back as it was; any other key keeps the line found and does its usual work.
unsigned char search_back(EditLine* el, int) {
    Libedit& lib = session.lib;
    const LineInfo* info = lib.el_line(el);
    const std::string original(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer));
    const std::string prompt = session.current_prompt;
    const std::deque<std::string>& lines = session.kept->lines();
    std::string pattern;
    std::size_t found = lines.size();  // the line shown; lines.size() while none is
    bool missing = false;
    // The newest line before `from` that holds the text.
    auto search = [&](std::size_t from) {
        for (std::size_t i = from; i-- > 0;) {
            if (lines[i].find(pattern) != std::string::npos) {
                found = i;
                missing = false;
                return;
            }
        }
        missing = true;
    };
    auto finish = [&](const std::string& line) {
        session.current_prompt = prompt;
        replace_line(el, line);
    };
    // libedit redraws from the start of a line it believes blank: the rows it drew before
    // are cleared here first, from the row where the line starts.
    winsize size{};
    std::size_t columns = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    std::size_t cursor_column = display_width(prompt) +
                                display_width(std::string(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)));
    auto redraw = [&](const std::string& line) {
        replace_line(el, line);
        if (cursor_column / columns > 0) std::printf("\033[%zuA", cursor_column / columns);
        std::fputs("\r\033[J", stdout);
        lib.el_set(el, EL_REFRESH);
        cursor_column = display_width(session.current_prompt) + display_width(line);
    };
    // Ctrl-C or the end of input (prompt_read tells which): the line as it was.
    auto abandon = [&] {
        session.current_prompt = prompt;
        redraw(original);
        return static_cast<unsigned char>(session.read_interrupted ? CC_EOF : CC_REDISPLAY);
    };
    while (true) {
        session.current_prompt = std::string(missing ? "(introuvable)" : "(recherche)") + " « " + pattern + " » : ";
        redraw(found < lines.size() ? lines[found] : original);
        wchar_t key = 0;
        if (lib.el_wgetc(el, &key) != 1) return abandon();
        if (key == L'\033') {
            // Escape ends the search, seen with the key after it: an arrow's sequence
            // then moves in the line found, another key does its usual work.
            wchar_t next = 0;
            if (lib.el_wgetc(el, &next) != 1) return abandon();
            finish(found < lines.size() ? lines[found] : original);
            const wchar_t sequence[] = {key, next, L'\0'};
            lib.el_wpush(el, next == L'[' || next == L'O' ? sequence : sequence + 1);
            return CC_REDISPLAY;
        }
        if (key == L'\x12') {
            if (!pattern.empty()) search(found);
        } else if (key == L'\x7f' || key == L'\b') {
            drop_last_character(pattern);
            found = lines.size();
            missing = false;
            if (!pattern.empty()) search(lines.size());
        } else if (key == L'\x07') {
            finish(original);
            return CC_REDISPLAY;
        } else if (key >= L' ') {
            pattern += utf8(key);
            search(found < lines.size() ? found + 1 : lines.size());
        } else {
            // Enter among them: libedit redraws the line under the usual prompt, then runs it.
            finish(found < lines.size() ? lines[found] : original);
            const wchar_t again[] = {key, L'\0'};
            lib.el_wpush(el, again);
            return CC_REDISPLAY;
        }
    }
}

void open_editor() {
    Libedit& lib = session.lib;
    // libedit shows and returns text through the locale: it must be a UTF-8 one.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    session.history_list = lib.history_init();
    HistEvent event;
    lib.history(session.history_list, &event, H_SETSIZE, static_cast<int>(LineHistory::CAPACITY));
    lib.history(session.history_list, &event, H_SETUNIQUE, 1);
    session.kept = std::make_unique<LineHistory>(default_history_path());
    for (const std::string& entry : session.kept->lines()) lib.history(session.history_list, &event, H_ENTER, entry.c_str());

    session.editor = lib.el_init("kivo", stdin, stdout, stderr);
    if (session.editor == nullptr) {
        session.editing = false;
        return;
    }
    // libedit gives the terminal back around Ctrl-Z, a hang-up or a quit, and redraws
    // after a resize or a restart; Ctrl-C still reaches catch_interrupts()'s handler.
    lib.el_set(session.editor, EL_SIGNAL, 1);
    lib.el_set(session.editor, EL_EDITOR, "emacs");
    lib.el_set(session.editor, EL_PROMPT, prompt_text);
    lib.el_set(session.editor, EL_HIST, lib.history, session.history_list);
    lib.el_set(session.editor, EL_GETCFN, read_character);
    // Wide names: libedit keeps them as given, where it would never free its copy of narrow ones.
    lib.el_wset(session.editor, EL_ADDFN, L"kivo-complete", L"Complète un nom Kivo", complete);
    lib.el_wset(session.editor, EL_ADDFN, L"kivo-end-or-delete", L"Quitte sur une ligne vide", end_or_delete);
    lib.el_wset(session.editor, EL_ADDFN, L"kivo-search", L"Cherche dans l'historique", search_back);
    // The keys people expect from other prompts, whatever the terminal description says.
    const char* const bindings[][2] = {
        {"^I", "kivo-complete"},
        {"^D", "kivo-end-or-delete"},
        {"^R", "kivo-search"},
        {"^W", "ed-delete-prev-word"},
        {"^U", "vi-kill-line-prev"},
        {"\033[H", "ed-move-to-beg"},
        {"\033[F", "ed-move-to-end"},
        {"\033OH", "ed-move-to-beg"},
        {"\033OF", "ed-move-to-end"},
        {"\033[1~", "ed-move-to-beg"},
        {"\033[4~", "ed-move-to-end"},
        {"\033[3~", "ed-delete-next-char"},
        {"\033[1;5C", "em-next-word"},
        {"\033[1;5D", "ed-prev-word"},
    };
    for (const auto& binding : bindings) lib.el_set(session.editor, EL_BIND, binding[0], binding[1], nullptr);
    lib.el_source(session.editor, nullptr);
}

#endif

}  // namespace

void prompt_open(bool edit, std::function<CompletionNames()> names) {
#ifdef KIVO_HAVE_LIBEDIT
    session.editing = edit && load_libedit();
    if (!session.editing) return;
    session.completion_names = std::move(names);
    open_editor();
#else
    (void)edit;
    (void)names;
#endif
}

bool prompt_edits() {
#ifdef KIVO_HAVE_LIBEDIT
    return session.editing;
#else
    return false;
#endif
}

PromptRead prompt_read(const char* prompt, std::string& line) {
    // A Ctrl-C that came as the last statement ended belongs to it, not to the next one.
    take_ctrl_c();
#ifdef KIVO_HAVE_LIBEDIT
    if (session.editing) {
        session.current_prompt = prompt;
        session.read_interrupted = false;
        int count = 0;
        const char* text = session.lib.el_gets(session.editor, &count);
        if (!session.read_interrupted && interrupt_requested() != 0) {
            try {
                stop_if_interrupted();
            } catch (const Interrupted&) {
                session.read_interrupted = true;
            }
        }
        if (session.read_interrupted) {
            // The line is edited with echo off: the terminal showed nothing.
            std::fputs("^C\n", stdout);
            return PromptRead::interrupted;
        }
        if (text == nullptr || count <= 0) {
            // Ctrl-D: the shell's prompt must not follow "kivo> " on its line (a plain
            // read at a terminal gets its newline from read_line).
            std::fputs("\n", stdout);
            return PromptRead::end;
        }
        line.assign(text);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return PromptRead::line;
    }
#endif
    return read_plain(prompt, line);
}

void prompt_save(const std::string& line) {
#ifdef KIVO_HAVE_LIBEDIT
    if (!session.editing || !session.kept->add(line)) return;
    HistEvent event;
    session.lib.history(session.history_list, &event, H_ENTER, line.c_str());
#else
    (void)line;
#endif
}

void prompt_at_exit(std::function<void()> cleanup) {
    session.at_exit = std::move(cleanup);
    if (session.at_exit_registered) return;
    session.at_exit_registered = true;
    add_exit_cleanup([] {
        if (session.at_exit) session.at_exit();
    });
}

void prompt_close() {
#ifdef KIVO_HAVE_LIBEDIT
    if (session.editor != nullptr) session.lib.el_end(session.editor);
    if (session.history_list != nullptr) session.lib.history_end(session.history_list);
    session.editor = nullptr;
    session.history_list = nullptr;
    session.kept.reset();
    session.editing = false;
#endif
}
