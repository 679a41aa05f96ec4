#!/usr/bin/env bash
# Writes seeds for the checker's fuzz target into DIR: for each black-box case, its
# script, its first module (.kim) and its first C file (.c), joined by \x01 as the
# target cuts them; and each example script with the module and C file it loads.
# Usage: tests/fuzz/check-seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
root=$(cd "$(dirname "$0")/../.." && pwd)
find "$root/tests/cases" -name '*.case' | sort | while read -r case_file; do
    name=$(basename "$(dirname "$case_file")")_$(basename "$case_file" .case)
    awk -v out="$out/$name" '
        /^=== / { kind = $2; file = $3; next }
        kind == "script" { script = script $0 "\n"; has = 1 }
        kind == "file" && file ~ /\.kim$/ && (module_file == "" || module_file == file) { module_file = file; module = module $0 "\n" }
        kind == "file" && file ~ /\.c$/ && (c_file == "" || c_file == file) { c_file = file; c = c $0 "\n" }
        END { if (has) printf "%s\001%s\001%s", script, module, c > out }' "$case_file"
done
for script in "$root"/examples/*.ki; do
    module=$(grep -o "ki.lire.module('[^']*')" "$script" | head -1 | sed "s/.*('\(.*\)')/\1/") || true
    c=$(grep -o "ki.package.charge('[^']*')" "$script" | head -1 | sed "s/.*('\(.*\)')/\1/") || true
    { cat "$script"; printf '\001'; [ -n "$module" ] && [ -f "$root/$module" ] && cat "$root/$module"
      printf '\001'; [ -n "$c" ] && [ -f "$root/$c" ] && cat "$root/$c"; true; } > "$out/example_$(basename "$script" .ki)"
done
