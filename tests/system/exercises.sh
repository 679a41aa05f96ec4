#!/usr/bin/env bash
# kivo --exercice and kivo --corriger on the real binary: each test runs the script in
# a fresh interpreter, in a private folder that is gone afterwards, within a time limit
# and an output cap, C refused unless --autoriser-c; a script that loops, crashes or
# floods is a failed row with its reason, and the grading goes on.
source "$(dirname "$0")/lib.sh" "$@"
export XDG_STATE_HOME=$WORK/state
mkdir -p tmp
export TMPDIR=$WORK/tmp

cat > somme.kex <<'KEX'
Pour le professeur : deux nombres, leur somme.
=== titre
Additionner
=== consigne
Demande deux nombres et affiche leur somme.
=== depart
ki.input(a, 'Premier nombre ? ')
=== indice
Range la deuxième réponse dans b.
=== indice
ki.math(a + b) fait le calcul.
=== test petits
=== entree
2
3
=== sortie
Premier nombre ? Second nombre ? Résultat: 5

=== test zero
=== entree
0
0
=== sortie
Premier nombre ? Second nombre ? Résultat: 0
KEX
write() { printf '%s\n' "$2" > "$1"; }
write juste.ki "ki.input(a, 'Premier nombre ? ')
ki.input(b, 'Second nombre ? ')
ki.math(a + b)"
write faux.ki "ki.input(a, 'Premier nombre ? ')
ki.input(b, 'Second nombre ? ')
ki.math(a - b)"
write sans_fin.ki "ki.execute.c('while (1);')"
# Killed outright: the sanitizers catch a SIGSEGV and exit instead.
write plante.ki "ki.execute.c('extern int kill(int, int); extern int getppid(void); kill(getppid(), 9);')"
write bavard.ki "ki.for(i, 1, 2000000000)"
write code_c.ki "ki.execute.c('printf(\"%d\\n\", 2 + 3);')"
mkdir dossier.ki

# One row per script: the options, the status, a line the output must hold.
while IFS='|' read -r script options status expected; do
    # shellcheck disable=SC2086
    out=$("$KIVO" --exercice somme.kex "$script" $options 2>&1)
    got=$?
    [ "$got" -eq "$status" ] || fail "$script $options: status $got, not $status: $out"
    grep -qF -- "$expected" <<<"$out" || fail "$script $options: no « $expected » in: $out"
done <<'TABLE'
juste.ki||0|2 tests réussis sur 2
faux.ki||1|✗ petits
faux.ki||1|    obtenu  : Premier nombre ? Second nombre ? Résultat: -1
faux.ki||1|                                                         ^
faux.ki||1|1 test réussi sur 2
sans_fin.ki|--autoriser-c --limite 1|1|le script tourne encore après 1 s
plante.ki|--autoriser-c|1|le script s'est arrêté brutalement (signal 9)
bavard.ki||1|le script affiche plus de 1 Mo
code_c.ki||1|obtenu  : ERREUR KIVO: ki.execute.c est refusé : le code C d'un script corrigé
code_c.ki|--autoriser-c|1|obtenu  : ⚡ EXÉCUTION CODE C KIVO ⚡
absent.ki||1|✗ absent.ki : fichier illisible
dossier.ki||1|✗ dossier.ki : pas un fichier ordinaire
somme.kex||1|pas un script .ki
juste.ki|--limite 0|2|--limite attend un nombre de secondes
juste.ki|--inconnue|2|option inconnue « --inconnue »
TABLE

# The mode's word may follow the options that come first elsewhere.
"$KIVO" --sans-couleur --exercice somme.kex juste.ki >/dev/null || fail "--sans-couleur --exercice: status $?"

# Nothing of the runs is left: no folder, no process.
[ -z "$(ls -A tmp)" ] || fail "folders left in TMPDIR: $(ls -A tmp)"
pgrep -f "$WORK/tmp" >/dev/null && fail "processes left running in the test folders"

# Without a script: what the learner starts from, the files given, the first test.
printf '=== titre\nModule\n=== consigne\nAppelle kiv.a.\n=== depart\n# ici\n=== fichier m.kim\nki.fonction(kiv.a, 0)\n=== test t\n=== entree\nx\n=== sortie\nA\n' > desc.kex
shown=$("$KIVO" --exercice desc.kex)
expected='📝 Module

Appelle kiv.a.

Code de départ :
# ici

Fichier fourni, à placer à côté de ton script : m.kim
ki.fonction(kiv.a, 0)

Exemple (test t) :
  au clavier : « x »
  sortie attendue :
A

1 test. Pour vérifier ton script : kivo --exercice desc.kex ton_script.ki'
[ "$shown" = "$expected" ] || fail "kivo --exercice desc.kex: $shown"

# A malformed exercise: fichier.kex:LIGNE: message on standard error, status 2.
printf '=== titre\nT\n=== test a\n=== entree\n1\n' > casse.kex
err=$("$KIVO" --exercice casse.kex juste.ki 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "malformed exercise: status is not 2"
[ "$err" = "casse.kex:3: le test « a » n'a pas de section « === sortie »" ] || fail "malformed exercise: $err"

# One more hint per failed check, back to the first after a success.
rm -rf "$XDG_STATE_HOME"
hints=""
for script in faux.ki faux.ki faux.ki juste.ki faux.ki; do
    hints+=$("$KIVO" --exercice somme.kex "$script" | grep -o 'Indice [0-9] sur 2' || echo -)
    hints+=" "
done
[ "$hints" = "Indice 1 sur 2 Indice 2 sur 2 Indice 2 sur 2 - Indice 1 sur 2 " ] || fail "hints shown: $hints"
# The count is a line of a text file, which anyone may edit: a huge one is the last hint.
printf '2147483647\t%s\n' "$(realpath somme.kex)" > "$XDG_STATE_HOME/kivo/indices"
out=$("$KIVO" --exercice somme.kex faux.ki 2>&1)
grep -q 'Indice 2 sur 2' <<<"$out" || fail "a huge count in the hints file: $out"

# The clock of a test is the one --horloge fixes, so a draw is the same at every run.
printf 'ki.nombre.random(1, 1000)\n' > tirage.ki
draw=$("$KIVO" --sans-couleur --horloge 1700000000 tirage.ki)
printf '=== titre\nTirage\n=== horloge\n1700000000\n=== test tirage\n=== sortie\n%s\n' "$draw" > tirage.kex
"$KIVO" --exercice tirage.kex tirage.ki >/dev/null || fail "the exercise's clock is not the one --horloge fixes"

# A class of 30: 10 right, 10 wrong on one test, 10 that do not exist.
mkdir copies
for n in $(seq -w 1 10); do
    cp juste.ki "copies/eleve_${n}_a.ki"
    cp faux.ki "copies/eleve_${n}_b.ki"
    ln -s nulle_part.ki "copies/eleve_${n}_c.ki"
done
start=$(date +%s%N)
csv=$("$KIVO" --corriger somme.kex copies --csv)
status=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "kivo --corriger, 30 copies of 2 tests: ${elapsed} ms"
[ "$status" -eq 1 ] || fail "--corriger: status $status, not 1"
# The four first columns as they always were; the pupil, the tests and the remarks follow.
[ "$(head -1 <<<"$csv")" = "fichier,reussis,total,premier_echec,eleve,petits,zero,remarques" ] || fail "--corriger --csv: header: $(head -1 <<<"$csv")"
[ "$(grep -c ',2,2,,eleve_.._a,1,1,' <<<"$csv")" -eq 10 ] || fail "--corriger: rows of 2/2: $csv"
[ "$(grep -c ',1,2,petits,eleve_.._b,0,1,' <<<"$csv")" -eq 10 ] || fail "--corriger: rows of 1/2: $csv"
# A link is not graded as what it points to (here nothing): it is reported as a link.
[ "$(grep -c ',0,2,lien symbolique' <<<"$csv")" -eq 10 ] || fail "--corriger: link rows: $csv"
[ "$(wc -l <<<"$csv")" -eq 31 ] || fail "--corriger: not 30 rows"
# A file named like a formula is text in the teacher's spreadsheet.
mkdir tableur && cp juste.ki "tableur/=HYPERLINK(1).ki" && cp juste.ki "tableur/@a.ki"
csv=$(cd tableur && "$KIVO" --corriger ../somme.kex ./*.ki --csv && "$KIVO" --corriger ../somme.kex =*.ki @*.ki --csv)
grep -qF "'=HYPERLINK(1).ki,2,2,,'=HYPERLINK(1),1,1," <<<"$csv" || fail "--csv: a formula-like name is not opened as text: $csv"
grep -qF "'@a.ki,2,2,,'@a,1,1," <<<"$csv" || fail "--csv: a name starting with @: $csv"
text=$("$KIVO" --corriger somme.kex copies/*_a.ki)
[ $? -eq 0 ] || fail "--corriger of right copies only: status is not 0"
grep -qF "10 copies sur 10 réussissent tous les tests ; moyenne 2,0/2" <<<"$text" || fail "--corriger summary: $text"
# --exercice checks one script: a folder is not one, empty or full (it showed the
# instructions, or checked its first copy alone).
mkdir vide
for folder in vide copies; do
    out=$("$KIVO" --exercice somme.kex "$folder")
    status=$?
    [ "$status" -eq 1 ] || fail "--exercice on the folder $folder: status $status, not 1"
    grep -qx "✗ $folder : pas un script .ki" <<<"$out" || fail "--exercice on the folder $folder: $out"
done
# A learner names their copy: an escape sequence in the name is shown, not sent to the terminal.
mkdir nommees && cp juste.ki "nommees/x"$'\e'"[2J.ki"
text=$("$KIVO" --corriger somme.kex nommees)
grep -qF 'nommees/x\x1b[2J.ki  2/2' <<<"$text" || fail "--corriger shows a copy's name raw: $(cat -v <<<"$text")"

# A teacher's Ctrl-C or SIGTERM stops every run at once and leaves nothing behind.
for n in 1 2 3 4; do cp sans_fin.ki "boucle_$n.ki"; done
"$KIVO" --corriger somme.kex boucle_*.ki --autoriser-c >/dev/null &
grader=$!
sleep 1
kill -TERM "$grader"
wait "$grader"
status=$?
[ "$status" -eq 143 ] || fail "--corriger stopped by SIGTERM: status $status, not 143"
[ -z "$(ls -A tmp)" ] || fail "folders left after SIGTERM: $(ls -A tmp)"
sleep 0.2
pgrep -f "$WORK/tmp" >/dev/null && fail "processes left running after SIGTERM"

# A grader killed outright cannot stop its runs: their CPU limit, a second past the
# time limit, ends the C program a copy started all the same.
"$KIVO" --exercice somme.kex sans_fin.ki --autoriser-c --limite 1 >/dev/null &
grader=$!
sleep 1
kill -KILL "$grader"
wait "$grader" 2>/dev/null
for _ in $(seq 1 40); do
    pgrep -f "$WORK/tmp" >/dev/null || break
    sleep 0.5
done
left=$(pgrep -f "$WORK/tmp")
if [ -n "$left" ]; then
    fail "a run still spins 20 s after its grader was killed"
    for pid in $left; do kill -KILL "$pid"; done
fi
finish
