#!/usr/bin/env bash
# check-layers.sh CXX LAYERS: for each layer's include tree in LAYERS (the build
# folder's layers/kivo_*), a header of the layer itself compiles, and a header of every
# layer it does not see fails to compile with "No such file".
set -euo pipefail
cxx=$1
layers=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0 climbs=0
for tree in "$layers"/kivo_*/; do
  layer=$(basename "$tree"); layer=${layer#kivo_}
  own=$(cd "$tree/$layer" && ls ./*.h 2>/dev/null | head -1) || true
  if [ -n "$own" ]; then
    echo "#include \"$layer/${own#./}\"" >"$work/own.cpp"
    "$cxx" -std=c++20 -fsyntax-only -I "$tree" "$work/own.cpp" 2>"$work/err" ||
      { echo "$layer: its own header $layer/${own#./} does not compile:"; cat "$work/err"; status=1; }
  fi
  for other in "$layers"/kivo_*/; do
    other=$(basename "$other"); other=${other#kivo_}
    [ -e "$tree/$other" ] && continue
    header=$(cd "$(readlink -f "$layers/kivo_$other/$other")" && ls ./*.h 2>/dev/null | head -1) || true
    [ -n "$header" ] || continue
    echo "#include \"$other/${header#./}\"" >"$work/climb.cpp"
    if "$cxx" -std=c++20 -fsyntax-only -I "$tree" "$work/climb.cpp" 2>"$work/err"; then
      echo "$layer sees $other/${header#./}, which is not beneath it"; status=1
    elif ! grep -q "No such file" "$work/err"; then
      echo "$layer including $other/${header#./} failed for another reason:"; cat "$work/err"; status=1
    fi
    climbs=$((climbs + 1))
  done
done
echo "$climbs climbing includes refused"
exit $status
