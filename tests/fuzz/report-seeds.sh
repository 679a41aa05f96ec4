#!/usr/bin/env bash
# Seeds of the report's fuzz target: an exercise, then four pieces per copy (file name,
# pupil, first test's output, explanations), then the bytes that choose the verdicts.
set -eu
out=$1
rm -rf "$out" && mkdir -p "$out"
kex=$'=== titre\nSaluer\n=== test a\n=== sortie\nBonjour\n=== test b secret\n=== entree\nx\n=== sortie\nx\n'
seed() { printf '%s' "$2" > "$out/$1"; }
seed juste "$kex"$'\x01copies/lea.ki\x01Léa\x01Bonjour\n\x01\x01\x00'
seed faux "$kex"$'\x01copies/tom.ki\x01Tom\x01Bonsoir\n\x01ligne 1 : ki.console\x01\x10'
seed formule "$kex"$'\x01=HYPERLINK(1).ki\x01@a\x01-1\n\x01+x\x01\x00\x0f'
seed noms "$kex"$'\x01copies/\xe2\x80\xaefdp.ki\x01<b>x</b>\x01\x1b[2J\x01"a;b",c\x01\x21\x42\x63\x84'
seed arrets "$kex"$'\x01a.ki\x01a\x01\x01\x01b.ki\x01b\x01\x01\x01c.ki\x01c\x01\x01\x01\x20\x30\x40\x50\x60\x70'
