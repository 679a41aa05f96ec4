#!/usr/bin/env bash
# Writes fuzzing seeds made from the black-box cases into DIR: each case's script,
# once as a whole script ("#!" first) and once as lines, and each prompt session's
# input as lines. Escapes (\e, \xHH) are left as written.
# Usage: tests/fuzz/seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
cases=$(cd "$(dirname "$0")/../cases" && pwd)
find "$cases" -name '*.case' | sort | while read -r case_file; do
    name=$(basename "$(dirname "$case_file")")_$(basename "$case_file" .case)
    awk -v out="$out" -v name="$name" '
        /^=== / { kind = $2; next }
        kind == "script" { script = script $0 "\n"; has_script = 1 }
        kind == "stdin" { input = input $0 "\n"; has_input = 1 }
        kind == "args" { has_args = 1 }
        END {
            if (has_script) {
                printf "#!kivo\n%s", script > (out "/script_" name)
                printf "%s", script > (out "/lines_" name)
            } else if (has_input && !has_args) {
                printf "%s", input > (out "/prompt_" name)
            }
        }' "$case_file"
done
