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

# A class as a teacher gets it: a folder per pupil (a platform's names, a subfolder),
# a .ki.txt, copies identical but for blank lines and spaces, a Latin-1 copy, hand-ins
# (one for another exercise, one with a module), a link, a file that is no script, a
# name that turns the line around, and a .zip export with hostile entries.
# The digest a hand-in carries: FNV-1a, 64 bits, of the pupils' copy.
digest_of() {
    "$KIVO" --distribuer "$1" | python3 -c '
import sys
h = 0xcbf29ce484222325
for b in sys.stdin.buffer.read():
    h = ((h ^ b) * 0x100000001b3) % (1 << 64)
print("%016x" % h)'
}
digest=$(digest_of saluer.kex)
mkdir -p "classe/Dupont Léa_4242_assignsubmission_file_" "classe/Martin Sami/devoir" classe/Durand classe/solutions
cp juste.ki "classe/Dupont Léa_4242_assignsubmission_file_/saluer.ki"
cp juste.ki classe/solutions/saluer.ki
printf "\nki.input(p, 'Prénom ? ')   \n\n\nki.console('Bonjour' + p + '!')\t\n" > classe/Durand/saluer.ki
cp par_coeur.ki "classe/Martin Sami/devoir/saluer.ki.txt"
printf "# \xe9l\xe8ve\nki.input(p, 'Prénom ? ')\nki.console('Bonjour' + p)\n" > classe/latin.ki
handin() {  # file pupil digest program [module name, module line]
    {
        printf '# Rendu Kivo\n# élève : %s\n# exercice : Saluer\n# empreinte : %s\n# date : 2026-12-26 10:00\n' "$2" "$3"
        printf '# dernier Vérifier : 1 test réussi sur 1\n# Vérifier : 4\n# indices vus : 1\n'
        [ -n "${5:-}" ] && printf '# fichiers : %s\n' "$5"
        printf '# fin du rendu\n%s\n' "$4"
        [ -n "${5:-}" ] && printf '# fichier rendu : %s\n#| %s\n' "$5" "$6"
    } > "$1"
}
handin classe/Bernard_Chloe-saluer.ki "Bernard Chloé" "$digest" "ki.input(p, 'Prénom ? ')
ki.console('Bonjour' + p + '!')"
handin classe/Petit_Noe-autre.ki "=HYPERLINK(\"x\");1" 0000000000000000 "$(cat juste.ki)"
ln -s solutions/saluer.ki classe/triche.ki
echo notes > classe/notes.docx
cp par_coeur.ki classe/$'\u202e'"gpj.ki"
cp juste.ki ./--csv.ki
python3 - <<'PY'
import zipfile
with zipfile.ZipFile("export.zip", "w") as z:
    z.writestr("Devoir 3/Petit Jean/saluer.ki", open("juste.ki").read())
    z.writestr("Devoir 3/../../evade.ki", "ki.console('dehors')\n")
    z.writestr("Devoir 3/gros.ki", "#" * (2 << 20))
    link = zipfile.ZipInfo("Devoir 3/lien.ki")
    link.external_attr = (0o120777 << 16)
    z.writestr(link, "/etc/passwd")
    z.writestr("Devoir 3/__MACOSX/._saluer.ki", "x")
PY
"$KIVO" --corriger saluer.kex classe export.zip --csv.ki --csv > classe.csv 2> skipped.txt
[ $? -eq 1 ] || fail "--corriger of the class: status is not 1"
"$KIVO" --corriger saluer.kex classe export.zip --csv.ki --tableur > tableur.csv 2>/dev/null
"$KIVO" --corriger saluer.kex classe export.zip --details --rapport classe.html -- --csv.ki > details.txt 2>&1
# Both forms read back by a CSV reader: the same rows, each as the class is.
python3 - classe.csv tableur.csv <<'PY' || fail "the CSV read back: $(cat classe.csv)"
import csv, sys
plain = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
raw = open(sys.argv[2], "rb").read()
assert raw.startswith(b"\xef\xbb\xbf") and b"\r\n" in raw, "no BOM or CRLF in the spreadsheet form"
sheet = list(csv.reader(open(sys.argv[2], encoding="utf-8-sig", newline=""), delimiter=";"))
assert plain == sheet, "the two forms differ"
head = plain[0]
assert head == ["fichier", "reussis", "total", "premier_echec", "eleve", "lea", "zoe", "remarques"], head
rows = {row[0]: row for row in plain[1:]}
def row(suffix):
    found = [r for name, r in rows.items() if name.endswith(suffix)]
    assert len(found) == 1, (suffix, list(rows))
    return found[0]
assert row("assignsubmission_file_/saluer.ki")[1:7] == ["2", "2", "", "Dupont Léa", "1", "1"]
assert "identique à" in row("assignsubmission_file_/saluer.ki")[7] and "classe/Durand/saluer.ki" in row("assignsubmission_file_/saluer.ki")[7]
assert row("devoir/saluer.ki.txt")[1:7] == ["1", "2", "zoe", "Martin Sami", "1", "0"]
assert ".ki.txt" in row("devoir/saluer.ki.txt")[7]
assert "UTF-8" in row("latin.ki")[7]
assert row("Bernard_Chloe-saluer.ki")[1:7] == ["2", "2", "", "Bernard Chloé", "1", "1"], row("Bernard_Chloe-saluer.ki")
autre = row("Petit_Noe-autre.ki")
assert autre[4] == "'=HYPERLINK(\"x\");1" and "autre exercice" in autre[7], autre
assert row("triche.ki")[1] == "0" and "lien" in row("triche.ki")[3]
assert row("export.zip:Devoir 3/Petit Jean/saluer.ki")[1:5] == ["2", "2", "", "Petit Jean"]
assert row("export.zip:Devoir 3/lien.ki")[1] == "0" and "lien" in row("export.zip:Devoir 3/lien.ki")[3]
assert "trop gros" in row("export.zip:Devoir 3/gros.ki")[3]
assert row("--csv.ki")[1] == "2"
assert not any("evade" in name or "MACOSX" in name for name in rows), list(rows)
PY
grep -qF 'notes.docx (pas un script .ki)' skipped.txt || fail "a file that is no script is not listed: $(cat skipped.txt)"
grep -qF 'evade.ki (chemin qui sort' skipped.txt || fail "an entry out of the archive: $(cat skipped.txt)"
[ -e ../evade.ki ] || [ -e evade.ki ] && fail "an archive's entry was written out"
# The class view: per test, the most frequent first failure, what to look at.
for expected in '  zoe (secret)  ' 'Premier échec le plus fréquent : zoe' '\u{202E}gpj.ki' 'À regarder :' \
    'Laissés de côté :' 'rendu pour un autre exercice'; do
    grep -qF -- "$expected" details.txt || fail "--details: no « $expected » in: $(cat details.txt)"
done
grep -q $'\u202e' details.txt classe.csv classe.html && fail "a bidirectional control reached the teacher raw"
grep -qiE '<script|https?://|<link|src=' classe.html && fail "the report loads something: $(grep -iE '<script|https?://|<link|src=' classe.html)"
grep -qF 'Bernard Chloé' classe.html || fail "the report lacks a pupil"
grep -qF '&lt;' classe.html || true

# A failure comes with the run's explanation, in the words of --expliquer.
printf "ki.input(p, 'Prénom ? ')\nki.console('Bonjour' + q + '!')\n" > erreur.ki
out=$("$KIVO" --corriger saluer.kex erreur.ki --details)
grep -qF "💡 script.ki:2: q n'existe pas encore" <<<"$out" || fail "--details: no explanation of the run: $out"

# A work of two files handed in as one: its module lies beside the script in each test.
mkdir module && cd module || exit 2
printf "ki.fonction(kiv.dire, 'ki.console('Bonjour' + p + '!')')\n" > outils.kim
printf "ki.lire.module('outils.kim')\nki.input(p, 'Prénom ? ')\nkiv.dire()\n" > travail.ki
{ printf '=== titre\nModule\n=== test lea\n=== entree\nLea\n=== sortie\n'; echo Lea | "$KIVO" --sans-couleur --rapide travail.ki; } > module.kex
digest=$(digest_of module.kex)
handin rendu.ki "Bernard Chloé" "$digest" "$(cat travail.ki)" outils.kim "$(cat outils.kim)"
mkdir seul && mv rendu.ki seul/
out=$("$KIVO" --corriger module.kex seul/rendu.ki --csv)
grep -q '^seul/rendu.ki,1,1,,Bernard Chloé,1,$' <<<"$out" || fail "a hand-in with its module: $out"
cd .. || exit 2
[ -z "$(ls -A tmp)" ] || fail "folders left in TMPDIR: $(ls -A tmp)"

finish
