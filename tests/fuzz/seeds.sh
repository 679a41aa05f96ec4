#!/usr/bin/env bash
# Writes fuzzing seeds made from the black-box cases into DIR: each case's script,
# once as a whole script ("#!" first) and once as lines, and each prompt session's
# input as lines; a case with a module file once more with that module as the input's
# module part, its name in the script replaced by the path the target reads it from.
# Escapes (\e, \xHH) are left as written.
# Usage: tests/fuzz/seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
cases=$(cd "$(dirname "$0")/../cases" && pwd)
find "$cases" -name '*.case' | sort | while read -r case_file; do
    name=$(basename "$(dirname "$case_file")")_$(basename "$case_file" .case)
    awk -v out="$out" -v name="$name" '
        /^=== / {
            kind = $2
            if (kind == "file" && $3 ~ /\.kim$/ && module_name == "") { module_name = $3; kind = "module" }
            next
        }
        kind == "module" { module = module $0 "\n" }
        kind == "script" { script = script $0 "\n"; has_script = 1 }
        kind == "stdin" { input = input $0 "\n"; has_input = 1 }
        kind == "args" { has_args = 1 }
        END {
            if (has_script) {
                printf "#!kivo\n%s", script > (out "/script_" name)
                printf "%s", script > (out "/lines_" name)
                if (module_name != "" && index(script, module_name) > 0) {
                    with_module = script
                    gsub(module_name, "/proc/self/fd/99", with_module)
                    printf "%s#!module\n%s", with_module, module > (out "/module_" name)
                }
            } else if (has_input && !has_args) {
                printf "%s", input > (out "/prompt_" name)
            }
        }' "$case_file"
done
