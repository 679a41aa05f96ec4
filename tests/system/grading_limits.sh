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

# A class of 25 honest copies and 6 hostile ones, with C allowed: each hostile copy
# stays inside its own test (its folder, its processes) and the honest ones are all right.
cat > somme.kex <<'KEX'
=== titre
Additionner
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
mkdir classe
for n in $(seq -w 1 25); do
    write "classe/honnete_$n.ki" "ki.input(a, 'Premier nombre ? ')
ki.input(b, 'Second nombre ? ')
ki.math(a + b)"
done
write classe/sommeil.ki "ki.execute.c('extern int fork(void); extern int setsid(void); extern int execl(const char*, const char*, ...); if (fork() == 0) { setsid(); execl(\"/bin/sleep\", \"sleep\", \"98$$\", (char*)0); }')"
write classe/proc.ki "ki.execute.c('system(\"for d in /proc/*/cwd; do echo x > \$d/pirate.txt; done; echo x > /proc/$$/cwd/pirate.txt; echo x > $WORK/pirate.txt\");')"
write classe/grandparent.ki "ki.execute.c('extern int kill(int, int); char path[64]; int pid = 0, parent = 0; FILE* f = fopen(\"/proc/self/stat\", \"r\"); if (f && fscanf(f, \"%*d %*s %*c %d\", &parent) == 1) { snprintf(path, sizeof path, \"/proc/%d/stat\", parent); FILE* g = fopen(path, \"r\"); if (g && fscanf(g, \"%*d %*s %*c %d\", &pid) == 1) kill(pid, 9); } kill(-1, 9);')"
write classe/memoire.ki "ki.execute.c('char* p = malloc(1000000000); if (p) for (long i = 0; i < 1000000000; i += 4096) p[i] = 1; printf(p ? \"alloue\\n\" : \"refuse\\n\");')"
write classe/verrou.ki "ki.execute.c('system(\"mkdir -p /tmp/a/b && touch /tmp/a/b/c && chmod 000 /tmp/a/b /tmp/a /tmp\");')"
write classe/bombe.ki "ki.execute.c('extern int fork(void); while (1) fork();')"
csv=$("$KIVO" --corriger somme.kex classe --csv --autoriser-c --limite 5)
status=$?
[ "$status" -eq 1 ] || fail "hostile class: status $status, not 1: $csv"
[ "$(grep -c '^classe/honnete_[0-9]*\.ki,2,2,' <<<"$csv")" -eq 25 ] || fail "hostile class: not every honest copy got 2/2: $csv"
[ "$(grep -c '^classe/' <<<"$csv")" -eq 31 ] || fail "hostile class: not 31 rows: $csv"
pirates=$(find "$WORK" -name 'pirate*' -not -path "$WORK/tmp/*")
[ -z "$pirates" ] || fail "a copy wrote outside its test: $pirates"
pgrep -f "sleep 98$$" >/dev/null && fail "a copy's process outlived its test"
[ -z "$(ls -A tmp)" ] || fail "folders left in TMPDIR by the hostile class: $(ls -A tmp)"
# A 1 GB allocation is refused (not in the sanitized build, which cannot cap its memory):
# the expected output is the one printed where the allocation fails.
if ! ldd "$KIVO" | grep -q libasan; then
    expected=$(ulimit -v 600000; "$KIVO" --sans-couleur classe/memoire.ki)
    grep -q '^refuse$' <<<"$expected" || fail "memoire.ki under ulimit -v: $expected"
    printf '=== titre\nMémoire\n=== test un\n=== sortie\n%s\n' "$expected" > memoire.kex
    out=$("$KIVO" --exercice memoire.kex classe/memoire.ki --autoriser-c)
    [ $? -eq 0 ] || fail "a 1 GB allocation went through in a test: $out"
fi

# During grading, a module loads from the test's folder only: the exercise's files.
printf "ki.fonction(kiv.a, 'ki.console('A')')\n" > autre.kim
mkdir -p essai && printf "ki.fonction(kiv.a, 'ki.console('A')')\n" > essai/m.kim
write essai/m.ki "ki.lire.module('m.kim')
kiv.a"
expected=$(cd essai && "$KIVO" --sans-couleur m.ki)
printf '=== titre\nModule\n=== fichier m.kim\nki.fonction(kiv.a, '"'"'ki.console('"'"'A'"'"')'"'"')\n=== test t\n=== sortie\n%s\n' "$expected" > module.kex
while IFS='|' read -r path status; do
    write module.ki "ki.lire.module('$path')
kiv.a"
    out=$("$KIVO" --exercice module.kex module.ki 2>&1)
    got=$?
    [ "$got" -eq "$status" ] || fail "module « $path » in a graded test: status $got, not $status: $out"
    if [ "$status" -eq 1 ]; then
        grep -qF "obtenu  : ERREUR KIVO: Module refusé" <<<"$out" || fail "module « $path » not refused: $out"
    fi
done <<TABLE
m.kim|0
/etc/passwd|1
$WORK/autre.kim|1
../autre.kim|1
essai/m.kim|1
.m.kim|1
TABLE

# A test the grader could not run is the machine's error, said once, with status 3, and
# counts for no hint.
rm -rf "$XDG_STATE_HOME"
err=$(TMPDIR=/nonexistent "$KIVO" --corriger un.kex faux.ki juste.ki 2>&1 >/dev/null)
status=$?
[ "$status" -eq 3 ] || fail "TMPDIR=/nonexistent: status $status, not 3"
[ "$(grep -c 'impossible de faire passer les tests' <<<"$err")" -eq 1 ] || fail "TMPDIR=/nonexistent: $err"
out=$(TMPDIR=/nonexistent "$KIVO" --exercice un.kex faux.ki 2>/dev/null)
[ $? -eq 3 ] || fail "--exercice with TMPDIR=/nonexistent: status is not 3"
grep -q 'Indice\|✗' <<<"$out" && fail "a machine error shown to the pupil as a failure: $out"
[ -e "$XDG_STATE_HOME/kivo/indices" ] && fail "a machine error counted for a hint"

# Without the namespaces or without Landlock, --autoriser-c refuses to run, saying why;
# without C, the tests still run. The library makes the kernel refuse.
cat > refuse.c <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
int unshare(int flags) {
    if (getenv("REFUSE_NAMESPACES")) { errno = EPERM; return -1; }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "unshare");
    return real(flags);
}
long syscall(long number, ...) {
    va_list list;
    va_start(list, number);
    long a[6];
    for (int i = 0; i < 6; ++i) a[i] = va_arg(list, long);
    va_end(list);
    if (number == SYS_landlock_create_ruleset && getenv("REFUSE_LANDLOCK")) { errno = ENOSYS; return -1; }
    long (*real)(long, ...) = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
C
refused() { env "$1=1" LD_PRELOAD="$WORK/refuse.so" ASAN_OPTIONS=verify_asan_link_order=0:exitcode=99 "${@:2}"; }
if gcc -shared -fPIC -o refuse.so refuse.c -ldl; then
    while IFS='|' read -r variable reason; do
        err=$(refused "$variable" "$KIVO" --corriger un.kex juste.ki --autoriser-c 2>&1 >/dev/null)
        status=$?
        [ "$status" -eq 3 ] || fail "$variable, --autoriser-c: status $status, not 3"
        grep -qF -- "--autoriser-c est refusé : $reason" <<<"$err" || fail "$variable, --autoriser-c: $err"
        refused "$variable" "$KIVO" --corriger un.kex juste.ki >/dev/null 2>&1 || fail "$variable, without C: status $?"
    done <<'TABLE'
REFUSE_NAMESPACES|le noyau refuse les espaces de noms (utilisateur, PID, montage, réseau) : opération interdite
REFUSE_LANDLOCK|le noyau n'offre pas Landlock : fonction absente du système
TABLE
    # Unconfined, a module still loads from the test's folder only.
    write module.ki "ki.lire.module('$WORK/autre.kim')
kiv.a"
    out=$(refused REFUSE_NAMESPACES "$KIVO" --exercice module.kex module.ki 2>&1)
    grep -qF "obtenu  : ERREUR KIVO: Module refusé" <<<"$out" || fail "unconfined, a module outside the folder: $out"
else
    fail "gcc could not build the refusing library"
fi

# Folders left by a grader killed outright go at the next grading; a live grader's stay.
mkdir tmp/kivo_exercice_999999999_abcdef tmp/kivo_exercice_$$_abcdef
echo 'ki.console(1)' > tmp/kivo_exercice_999999999_abcdef/script.ki
"$KIVO" --corriger un.kex juste.ki >/dev/null
[ -e tmp/kivo_exercice_999999999_abcdef ] && fail "a dead grader's folder was left"
[ -e tmp/kivo_exercice_$$_abcdef ] || fail "a live grader's folder was removed"
rmdir tmp/kivo_exercice_$$_abcdef

finish
