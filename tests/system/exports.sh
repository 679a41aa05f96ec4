#!/usr/bin/env bash
# The interpreter exports none of its own symbols: a package loaded into it must not
# bind to them (a package global named like one of ours would write ours). Compared
# with everything the interpreter's libraries define, whatever the sanitizer runtime
# or the C library's copy relocations add beside them.
source "$(dirname "$0")/lib.sh" "$@"
libraries=$(dirname "$KIVO")
ls "$libraries"/libkivo_*.a > /dev/null 2>&1 || { fail "no libkivo_*.a beside $KIVO"; finish; }
nm --defined-only -g "$libraries"/libkivo_*.a 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u > ours
nm -D --defined-only "$KIVO" | awk '{ print $NF }' | sed 's/@.*//' | sort -u > exported
[ -s ours ] || fail "no symbol found in the interpreter's libraries"
comm -12 ours exported > both
[ -s both ] && fail "the interpreter exports its own symbols: $(head -5 both | tr '\n' ' ')"
finish
