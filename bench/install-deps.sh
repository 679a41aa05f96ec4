#!/usr/bin/env bash
# Installs what the benchmarks need beyond the build (Debian, as root or through sudo),
# only when something is missing.
set -euo pipefail
source "$(dirname "$0")/../tools/apt-install.sh"
missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v tclsh >/dev/null || missing+=(tcl)
[ -x /usr/bin/python3 ] || missing+=(python3)
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
apt_install "${missing[@]}"
