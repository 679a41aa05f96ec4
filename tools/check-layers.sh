#!/usr/bin/env bash
# check-layers.sh CXX LAYERS: for each layer's include tree in LAYERS (the build
# folder's layers/kivo_*), a header of the layer itself compiles, and a header of every
# layer it does not see fails to compile with "No such file". The compilations run on
# every core.
set -euo pipefail
cxx=$1
layers=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per compilation: expected outcome, tree, header.
first_header() { (cd "$(readlink -f "$1")" && ls ./*.h 2>/dev/null | head -1 | sed 's|^\./||') || true; }
for tree in "$layers"/kivo_*/; do
  layer=$(basename "$tree"); layer=${layer#kivo_}
  own=$(first_header "$tree/$layer")
  [ -n "$own" ] && echo "sees $tree $layer/$own"
  for other in "$layers"/kivo_*/; do
    other=$(basename "$other"); other=${other#kivo_}
    [ -e "$tree/$other" ] && continue
    header=$(first_header "$layers/kivo_$other/$other")
    [ -n "$header" ] && echo "refuses $tree $other/$header"
  done
done >"$work/plan"

check() {  # expected tree header
  local source err
  source=$(mktemp "$work/XXXXXX.cpp"); err=$source.err
  echo "#include \"$3\"" >"$source"
  if "$cxx" -std=c++20 -fsyntax-only -I "$2" "$source" 2>"$err"; then
    [ "$1" = sees ] || echo "FAIL: $(basename "$2") sees $3, which is not beneath it"
  elif [ "$1" = sees ]; then
    echo "FAIL: $(basename "$2") cannot compile its own header $3:"; cat "$err"
  elif ! grep -q "No such file" "$err"; then
    echo "FAIL: $(basename "$2") including $3 failed for another reason:"; cat "$err"
  fi
}
export -f check
export cxx work
xargs -P "$(nproc)" -L 1 bash -c 'check "$@"' _ <"$work/plan" >"$work/out"
cat "$work/out"
echo "$(grep -c '^refuses' "$work/plan") climbing includes refused, $(grep -c '^sees' "$work/plan") own headers compiled"
! grep -q "^FAIL" "$work/out"
