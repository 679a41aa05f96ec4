// Cost of one statement through the dispatcher: the table's substring search,
// the argument cutting and the evaluator. Output goes to /dev/null.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <memory>

#include "app/command_table.h"
#include "interp/dispatcher.h"
#include "values/variables.h"

namespace {

void run_statement(benchmark::State& state, const char* statement) {
    // Only the statements' output goes to /dev/null; the report still reaches the terminal.
    std::fflush(stdout);
    int saved = dup(1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    auto interpreter = std::make_unique<State>();
    install_kivo_commands(*interpreter);
    set_variable(*interpreter, "x", "41");
    char line[1000];
    for (auto _ : state) {
        std::snprintf(line, sizeof line, "%s", statement);
        interpret_line(*interpreter, line);
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(devnull);
}

void BM_Math(benchmark::State& state) { run_statement(state, "ki.math(x + 1)"); }
void BM_ConsoleJoin(benchmark::State& state) { run_statement(state, "ki.console('Bonjour' + x + '!')"); }
// The last command of the table: every name before it is tested first.
void BM_LastCommand(benchmark::State& state) { run_statement(state, "ki.package.charge)("); }
void BM_UnknownLine(benchmark::State& state) { run_statement(state, "bonjour tout le monde"); }
// ki.if is tested only after the whole table.
void BM_If(benchmark::State& state) { run_statement(state, "ki.if(x > 10000)"); }
// Starts with "ki." like every name, yet matches none of them.
void BM_UnknownKiLine(benchmark::State& state) { run_statement(state, "ki.inconnu(x)"); }

BENCHMARK(BM_Math);
BENCHMARK(BM_ConsoleJoin);
BENCHMARK(BM_LastCommand);
BENCHMARK(BM_UnknownLine);
BENCHMARK(BM_If);
BENCHMARK(BM_UnknownKiLine);

}  // namespace

BENCHMARK_MAIN();
