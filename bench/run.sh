#!/usr/bin/env bash
# make bench: installs what is missing, builds Release, runs the dispatcher's Google
# Benchmark, then measures kivo against Lua 5.4, tclsh and Python 3 on the straight-line
# workload and prints a table (also kept in build-bench/workload/summary.txt).
# Knobs: ROUNDS (20000, six statements each), BIG_ROUNDS (200000, memory only),
# RUNS (20, hyperfine runs per command), JOBS (2, build jobs), SKIP_GBENCH=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${ROUNDS:-20000}
big_rounds=${BIG_ROUNDS:-200000}
runs=${RUNS:-20}
jobs=${JOBS:-2}
build=build-bench
w=$build/workload

bash tools/install-deps.sh --interpreter
bash bench/install-deps.sh
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=OFF -DKIVO_BENCH=ON >/dev/null
cmake --build $build -j "$jobs"
[ "${SKIP_GBENCH:-0}" = 1 ] || ./$build/dispatch_bench

bash bench/workload.sh "$rounds" $w
bash bench/workload.sh "$big_rounds" $w
# Everything below runs from the workload folder, so that hyperfine's commands
# (split on blanks, no shell) never see the checkout's path.
cd $w
kivo=../kivo
python=/usr/bin/python3
work=work-$rounds
big=work-$big_rounds
statements=$((rounds * 6))
big_statements=$((big_rounds * 6))

# A workload that reports errors would measure the error path instead.
lines=$($kivo $work.ki | tee kivo-output.txt | wc -l)
if grep -q ERREUR kivo-output.txt || [ "$lines" -ne $((rounds * 3)) ]; then
    echo "bench: the kivo workload does not run cleanly (see $w/kivo-output.txt)" >&2
    exit 1
fi

# One hyperfine run per output target, the four interpreters side by side.
side_by_side() {  # $1: hyperfine --output value, $2: csv file
    hyperfine -N --warmup 2 --runs "$runs" --output "$1" --export-csv "$2" \
        -n kivo "$kivo $work.ki" -n lua "lua5.4 $work.lua" \
        -n tcl "tclsh $work.tcl" -n python "$python $work.py"
}
side_by_side ./out.txt wall-file.csv
side_by_side null wall-null.csv
hyperfine -N --warmup 20 --runs 300 --export-csv startup.csv \
    -n kivo "$kivo empty.ki" -n lua "lua5.4 -e ''"

# Ratios are of the fastest runs: the machine is shared, and others' load only ever
# adds time. Medians are printed beside them to show the spread.
stat_of() {  # $1: csv, $2: command name, $3: min or median -> seconds
    awk -F, -v n="$2" -v col="$3" '$1 == n { print (col == "min" ? $7 : $4) }' "$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }

instructions() {  # command... -> instructions counted by callgrind
    valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$@" >/dev/null 2>callgrind.log
    awk '$1 == "totals:" { print $2 }' callgrind.out
}
ir_kivo=$(instructions $kivo $work.ki)
ir_kivo_empty=$(instructions $kivo empty.ki)
ir_lua=$(instructions lua5.4 $work.lua)
ir_lua_empty=$(instructions lua5.4 -e '')

max_rss_mb() {  # command... -> peak resident memory in MB, output to /dev/null
    /usr/bin/time -f %M -o rss.txt "$@" >/dev/null
    awk '{ printf "%.1f", $1 / 1024 }' rss.txt
}

per_stmt() { awk -v i="$1" -v e="$2" -v n="$3" 'BEGIN { printf "%.0f", (i - e) / n }'; }

{
    echo
    echo "Workload: $rounds rounds, $statements statements; $runs runs per command (hyperfine -N)"
    printf '%-7s %27s   %27s   %s\n' "" "---- output to a file -----" "---- output to /dev/null --" \
        "-- peak RSS (MB) --"
    printf '%-7s %9s %9s %7s   %9s %9s %7s   %9s %9s\n' "" "min ms" "median" "/ lua" "min ms" "median" "/ lua" \
        "$((statements / 1000))k" "$((big_statements / 1000))k"
    lua_file=$(stat_of wall-file.csv lua min)
    lua_null=$(stat_of wall-null.csv lua min)
    for name in kivo lua tcl python; do
        f=$(stat_of wall-file.csv $name min)
        n=$(stat_of wall-null.csv $name min)
        case $name in
            kivo) small=$(max_rss_mb $kivo $work.ki); large=$(max_rss_mb $kivo $big.ki) ;;
            lua) small=$(max_rss_mb lua5.4 $work.lua); large=$(max_rss_mb lua5.4 $big.lua) ;;
            tcl) small=$(max_rss_mb tclsh $work.tcl); large=$(max_rss_mb tclsh $big.tcl) ;;
            # Compiling a 1.2-million-line module takes Python long and much memory.
            python) small=$(max_rss_mb $python $work.py); large=- ;;
        esac
        printf '%-7s %9s %9s %7s   %9s %9s %7s   %9s %9s\n' $name \
            "$(ms "$f")" "$(ms "$(stat_of wall-file.csv $name median)")" "$(ratio "$f" "$lua_file")" \
            "$(ms "$n")" "$(ms "$(stat_of wall-null.csv $name median)")" "$(ratio "$n" "$lua_null")" \
            "$small" "$large"
    done
    echo
    echo "Instructions per statement (callgrind; whole run / net of the empty script)"
    printf '%-7s %9s %9s\n' kivo "$(per_stmt "$ir_kivo" 0 $statements)" \
        "$(per_stmt "$ir_kivo" "$ir_kivo_empty" $statements)"
    printf '%-7s %9s %9s\n' lua "$(per_stmt "$ir_lua" 0 $statements)" \
        "$(per_stmt "$ir_lua" "$ir_lua_empty" $statements)"
    echo
    ks=$(stat_of startup.csv kivo min)
    ls=$(stat_of startup.csv lua min)
    echo "Startup (min of 300): kivo empty.ki $(ms "$ks") ms, lua5.4 -e '' $(ms "$ls") ms, ratio $(ratio "$ks" "$ls")"
} | tee summary.txt
