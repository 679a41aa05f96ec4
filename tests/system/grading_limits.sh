#!/usr/bin/env bash
# What no copy and no machine fault may do to a grading: hide a hint count, pass a
# grader's failure off as the pupil's, leave folders behind, or reach outside its test.
source "$(dirname "$0")/lib.sh" "$@"
export XDG_STATE_HOME=$WORK/state
mkdir -p tmp
export TMPDIR=$WORK/tmp

write() { printf '%s\n' "$2" > "$1"; }
write un.kex '=== titre
Un
=== indice
Affiche 1.
=== test un
=== sortie
1'
write faux.ki "ki.console('2')"
write juste.ki "ki.console('1')"

# 20 checks of 20 exercises ending at once: 20 entries in the hints file, none lost.
for n in $(seq 1 20); do cp un.kex "un_$n.kex"; done
for n in $(seq 1 20); do "$KIVO" --exercice "un_$n.kex" faux.ki >/dev/null & done
wait
entries=$(grep -c . "$XDG_STATE_HOME/kivo/indices")
[ "$entries" -eq 20 ] || fail "20 concurrent checks left $entries entries in the hints file"

finish
