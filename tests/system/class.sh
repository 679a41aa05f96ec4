#!/usr/bin/env bash
# A class's loop on the real binary: the pupils' copy without the secret tests, the
# pupil's check that counts them, and the teacher's grading that runs them all.
source "$(dirname "$0")/lib.sh" "$@"
export XDG_STATE_HOME=$WORK/state
mkdir -p tmp
export TMPDIR=$WORK/tmp

cat > saluer.kex <<'KEX'
Solution : ki.input(p, 'Prénom ? ') puis ki.console('Bonjour' + p + '!')
=== titre
Saluer
=== test lea
=== entree
Lea
=== sortie
Prénom ? Bonjour Lea !
=== test zoe secret
=== entree
Zoé
=== sortie
Prénom ? Bonjour Zoé !
KEX
printf "ki.input(p, 'Prénom ? ')\nki.console('Bonjour' + p + '!')\n" > juste.ki
# Right for the public test only.
printf "ki.input(p, 'Prénom ? ')\nki.console('Bonjour Lea !')\n" > par_coeur.ki

"$KIVO" --distribuer saluer.kex > eleves.kex || fail "--distribuer: status $?"
grep -q 'Zoé\|Solution' eleves.kex && fail "the pupils' copy holds a secret: $(cat eleves.kex)"
grep -qx '=== secrets' eleves.kex || fail "the pupils' copy lost the count: $(cat eleves.kex)"
out=$("$KIVO" --exercice eleves.kex par_coeur.ki)
[ $? -eq 0 ] || fail "--exercice on the pupils' copy: status is not 0: $out"
grep -qxF '1 test réussi sur 1 (et 1 test secret, que ton professeur lancera)' <<<"$out" || fail "--exercice: $out"
out=$("$KIVO" --exercice saluer.kex par_coeur.ki)
grep -q zoe <<<"$out" && fail "--exercice on the teacher's file ran the secret test: $out"
csv=$("$KIVO" --corriger saluer.kex juste.ki par_coeur.ki --csv)
grep -q '^juste.ki,2,2,' <<<"$csv" || fail "--corriger: the secret test is not run: $csv"
grep -q '^par_coeur.ki,1,2,zoe' <<<"$csv" || fail "--corriger: the secret test is not run: $csv"
out=$("$KIVO" --distribuer saluer.kex juste.ki 2>&1)
[ $? -eq 2 ] || fail "--distribuer with a script: status is not 2: $out"

finish
