#!/usr/bin/env bash
# kivo --exercice ex.kex eleve.ki: under a failed test, the explanations of the
# learner's own run, on standard error, with the learner's file name and line as a
# plain run gives them; standard output is the check's report, as without them.
source "$(dirname "$0")/lib.sh" "$@"
export XDG_STATE_HOME=$WORK/state
mkdir -p tmp
export TMPDIR=$WORK/tmp

cat > majeur.kex <<'KEX'
=== titre
Majeur
=== consigne
Dis si l'âge est celui d'un majeur.
=== test dix_huit
=== entree
18
=== sortie
Ton âge ? majeur
KEX
printf "%s\n" "ki.input(age, 'Ton âge ? ')" "ki.if(age == 18)" "ki.alors {" "ki.console('majeur')" "}" > eleve.ki
"$KIVO" --exercice majeur.kex eleve.ki > out.txt 2> err.txt
[ $? -eq 1 ] || fail "a failed test is not status 1"
grep -q "^✗ dix_huit" out.txt || fail "the failed test is not reported: $(cat out.txt)"
grep -q "💡" out.txt && fail "explanations reached standard output"
expected="    💡 eleve.ki:2: opérateur inconnu dans « age == 18 »: ki.if compare avec <, >, <= ou >= : il n'y a pas de == (voir kivo --aide ki.if)"
[ "$(head -1 err.txt)" = "$expected" ] || fail "explanation under the test: $(cat err.txt)"
grep -q "script.ki" err.txt && fail "the test's copy is named instead of the learner's file"

# A script that passes is explained nothing.
printf "%s\n" "ki.input(age, 'Ton âge ? ')" "ki.if(age >= 18)" "ki.alors {" "ki.console('majeur')" "}" > juste.ki
"$KIVO" --exercice majeur.kex juste.ki > out2.txt 2> err2.txt || fail "the right script fails: $(cat out2.txt)"
[ -s err2.txt ] && fail "a passed test was explained: $(cat err2.txt)"
finish
