#!/usr/bin/env bash
# Writes the straight-line workload of ROUNDS rounds (six statements each) for kivo,
# Lua 5.4, tclsh and Python 3 into DIR, plus an empty script for startup.
#   bash bench/workload.sh ROUNDS DIR   ->  DIR/work-ROUNDS.{ki,lua,tcl,py}, DIR/empty.ki
# One round: assign a number, assign a text, compute one operation, compare with
# ki.if (its result kept, nothing printed), print a quoted text, join three pieces.
set -euo pipefail
rounds=${1:?usage: workload.sh ROUNDS DIR}
dir=${2:?usage: workload.sh ROUNDS DIR}
mkdir -p "$dir"
out="$dir/work-$rounds"
# awk is part of every Debian base system; a bash loop would take seconds at 200,000 rounds.
awk -v rounds="$rounds" -v q="'" -v ki="$out.ki" -v lua="$out.lua" -v tcl="$out.tcl" -v py="$out.py" '
BEGIN {
    for (r = 1; r <= rounds; r++) {
        printf "ki.variable n = %d\n", r > ki
        printf "ki.variable nom = %sLea%s\n", q, q > ki
        print "ki.math(n * 3)" > ki
        print "ki.if(n > 10000)" > ki
        printf "ki.console(%sBonjour%s)\n", q, q > ki
        printf "ki.console(%sTour%s + n + nom)\n", q, q > ki

        printf "n = %d\n", r > lua
        print "nom = \"Lea\"" > lua
        print "print(\"Résultat: \" .. n * 3)" > lua
        print "c = n > 10000" > lua
        print "print(\"Bonjour\")" > lua
        print "print(\"Tour \" .. n .. \" \" .. nom)" > lua

        printf "set n %d\n", r > tcl
        print "set nom Lea" > tcl
        print "puts \"Résultat: [expr {$n * 3}]\"" > tcl
        print "set c [expr {$n > 10000}]" > tcl
        print "puts Bonjour" > tcl
        print "puts \"Tour $n $nom\"" > tcl

        printf "n = %d\n", r > py
        print "nom = \"Lea\"" > py
        print "print(\"Résultat: \" + str(n * 3))" > py
        print "c = n > 10000" > py
        print "print(\"Bonjour\")" > py
        print "print(\"Tour \" + str(n) + \" \" + nom)" > py
    }
}'
: > "$dir/empty.ki"
