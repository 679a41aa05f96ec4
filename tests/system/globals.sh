#!/usr/bin/env bash
# The interpreter's mutable data lives in its State (on the heap), in the seam's one
# object and in the prompt session's one object: any other writable object of static
# storage in the interpreter's libraries is a global crept back in. The two tables
# built once at first use (the command index, the help) are const, but sit in .bss.
source "$(dirname "$0")/lib.sh" "$@"
libraries=$(dirname "$KIVO")
archives=$(find "$libraries" -name 'libkivo_*.a')
[ -n "$archives" ] || { fail "no libkivo_*.a under $libraries"; finish; }
# Writable sections only: .data.rel.ro and .rodata are read-only after start-up.
# shellcheck disable=SC2086
objdump -tC $archives | awk '$3 == "O" && ($4 == ".data" || $4 == ".bss" || $4 == ".tbss" || $4 == ".tdata" || $4 == ".data.rel" || $4 == ".data.rel.local") {
    name = $0; sub(/^[^\t]*\t[0-9a-f]+ /, "", name); print name }' | sort -u > writable
[ -s writable ] || fail "no writable object found: the check no longer sees the libraries"
grep -v -x -F \
    -e '(anonymous namespace)::the_platform' \
    -e '(anonymous namespace)::session' \
    -e 'install_kivo_commands(State&)::index' \
    -e 'guard variable for install_kivo_commands(State&)::index' \
    -e 'help_data()::data' \
    -e 'guard variable for help_data()::data' \
    writable | grep -v '^\.hidden ' > unexpected
[ -s unexpected ] && fail "writable objects outside the state and the seam: $(head -5 unexpected | tr '\n' ';')"
finish
