#!/usr/bin/env bash
# Two interpreters in one directory at once, each running 40 inline programs and
# loading packages within the same seconds: each sees only its own programs' output
# and its own packages' code, and every run succeeds.
source "$(dirname "$0")/lib.sh" "$@"
for who in A B; do
    printf '#include <stdio.h>\nvoid kiv_package_qui(void) { printf("paquet %s\\n"); }\n' "$who" > "$who.c"
    for i in $(seq 1 40); do
        echo "ki.execute.c(printf(\"$who-$i\\n\");)"
        if [ $((i % 8)) -eq 0 ]; then
            echo "ki.package.charge('$who.c')"
            echo "kiv.package.qui()"
        fi
    done > "$who.ki"
done
"$KIVO" A.ki > A.out 2> A.err &
a=$!
"$KIVO" B.ki > B.out 2> B.err &
b=$!
wait $a || fail "A exited with $?"
wait $b || fail "B exited with $?"
for who in A B; do
    other=$([ "$who" = A ] && echo B || echo A)
    mine=$(grep -c "^$who-[0-9]*$" "$who.out")
    theirs=$(grep -c "^$other-[0-9]*$" "$who.out")
    ok=$(grep -c "^✅ Code C exécuté avec succès!$" "$who.out")
    own_package=$(grep -c "^paquet $who$" "$who.out")
    other_package=$(grep -c "^paquet $other$" "$who.out")
    [ "$mine" -eq 40 ] || fail "$who saw $mine of its 40 outputs"
    [ "$theirs" -eq 0 ] || fail "$who saw $theirs outputs of $other"
    [ "$ok" -eq 40 ] || fail "$who reported $ok successes out of 40"
    [ "$own_package" -eq 5 ] || fail "$who's package answered $own_package times out of 5"
    [ "$other_package" -eq 0 ] || fail "$who ran $other's package $other_package times"
    for i in $(seq 1 40); do
        grep -qx "$who-$i" "$who.out" || fail "$who-$i missing"
    done
    [ -s "$who.err" ] && fail "$who wrote to standard error: $(head -3 "$who.err")"
done
ls -a | grep -q '^temp_kivo_c' && fail "inline C files in the working directory"
ls -a | grep -q '^\.kivo_build_' && fail "a private build directory was left behind"
finish
