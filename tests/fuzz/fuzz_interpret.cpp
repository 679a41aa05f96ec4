// libFuzzer target (make fuzz), also replayed over its corpus by fuzz_replay in the tests.
//
// Each input gets a fresh interpreter. An input that starts with "#!" is run as a
// whole script through the file-mode reader; any other is fed line by line, as typed
// at the prompt. What follows a line "#!module" is not run: it is the module file
// that ki.lire.module('/proc/self/fd/99') reads (a memory file), so that functions
// with any body can be defined, which a script line seldom can. The interpreter runs behind a copy of its own command table whose
// handlers count every statement (nested ones included) before running the real one.
// Kept out: the C compiler (ki.execute.c and ki.package.charge do nothing, wherever
// they come from: a line, a function body), standard input (empty), and pauses, which
// return at once. Pauses also bound a run: a loop may rightly ask for billions of
// paced iterations, so an input is cut short after PAUSE_BUDGET pauses, and after
// STATEMENT_BUDGET statements.
//
// At exit the totals are printed on standard error: "fuzz: N inputs, M statements".
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_table.h"
#include "interp/dispatcher.h"
#include "interp/script.h"

namespace {

constexpr std::size_t MAX_ROWS = 128;
constexpr unsigned long PAUSE_BUDGET = 20000;
constexpr unsigned long STATEMENT_BUDGET = 20000;

// Thrown to cut an input short; the state it leaves is thrown away with it.
struct BudgetSpent {};

unsigned long long total_inputs = 0;
unsigned long long total_statements = 0;
unsigned long input_pauses = 0;
unsigned long input_statements = 0;

std::array<CommandHandler, MAX_ROWS> real_handlers{};
std::vector<Command> rows;

void compiler_left_out(Statement&) {}

template <std::size_t I>
void counted(Statement& statement) {
    ++total_statements;
    if (++input_statements > STATEMENT_BUDGET) throw BudgetSpent{};
    real_handlers[I](statement);
}

template <std::size_t... I>
constexpr std::array<CommandHandler, MAX_ROWS> make_counted(std::index_sequence<I...>) {
    return {counted<I>...};
}
constexpr std::array<CommandHandler, MAX_ROWS> counted_handlers = make_counted(std::make_index_sequence<MAX_ROWS>{});

void count_pause() {
    if (++input_pauses > PAUSE_BUDGET) throw BudgetSpent{};
}

void print_totals() {
    std::fprintf(stderr, "fuzz: %llu inputs, %llu statements\n", total_inputs, total_statements);
}

void install_rows() {
    std::span<const Command> table = kivo_commands();
    if (table.size() > MAX_ROWS) {
        std::fprintf(stderr, "fuzz: %zu rows, more than %zu\n", table.size(), MAX_ROWS);
        std::abort();
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        Command row = table[i];
        bool compiler = std::strcmp(row.name, "ki.execute.c") == 0 || std::strcmp(row.name, "ki.package.charge") == 0;
        real_handlers[i] = compiler ? compiler_left_out : row.handler;
        row.handler = counted_handlers[i];
        rows.push_back(row);
    }
}

void run_lines(State& state, const std::string& input) {
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        interpret_line(state, line.data());
        start = end + 1;
    }
}

// A memory file in place of MODULE_FD, rewritten with each input's module part.
constexpr int MODULE_FD = 99;
constexpr const char* MODULE_MARK = "\n#!module\n";

void write_module(const char* text, std::size_t size) {
    static const bool opened = [] {
        int fd = memfd_create("kivo_fuzz_module", MFD_CLOEXEC);
        return fd >= 0 && dup2(fd, MODULE_FD) == MODULE_FD && close(fd) == 0;
    }();
    if (!opened) std::abort();
    if (ftruncate(MODULE_FD, 0) != 0) std::abort();
    if (size > 0 && pwrite(MODULE_FD, text, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

// The script reader takes a file with a descriptor of its own: the input goes to a
// memory file, rewound for each input.
void run_whole_script(State& state, const std::uint8_t* data, std::size_t size) {
    static std::FILE* script = fdopen(memfd_create("kivo_fuzz_script", MFD_CLOEXEC), "w+");
    if (script == nullptr) std::abort();
    if (ftruncate(fileno(script), 0) != 0 || std::fseek(script, 0, SEEK_SET) != 0) std::abort();
    if (std::fwrite(data, 1, size, script) != size || std::fflush(script) != 0) std::abort();
    if (std::fseek(script, 0, SEEK_SET) != 0) std::abort();
    run_script(state, script, "fuzz.ki");
}

}  // namespace

extern "C" int usleep(useconds_t) {
    count_pause();
    return 0;
}
extern "C" int nanosleep(const timespec*, timespec*) {
    count_pause();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    install_rows();
    std::atexit(print_totals);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ++total_inputs;
    input_pauses = 0;
    input_statements = 0;
    auto state = std::make_unique<State>();
    install_kivo_commands(*state);
    state->commands = rows;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t mark = input.find(MODULE_MARK);
    std::string_view module = mark == std::string_view::npos ? std::string_view() : input.substr(mark + std::strlen(MODULE_MARK));
    write_module(module.data(), module.size());
    if (mark != std::string_view::npos) input = input.substr(0, mark + 1);
    try {
        if (input.size() >= 2 && input[0] == '#' && input[1] == '!') {
            run_whole_script(*state, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        } else {
            run_lines(*state, std::string(input));
        }
    } catch (const BudgetSpent&) {
    }
    std::clearerr(stdin);
    return 0;
}
