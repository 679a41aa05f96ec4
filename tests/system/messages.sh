#!/usr/bin/env bash
# Messages that say what really went wrong: a package source that exists but cannot
# be opened is not "introuvable"; a build directory that cannot be made is not a C
# syntax error; a command-line word is never echoed with its control characters; a
# directory on standard input is a failed read, not an empty script.
source "$(dirname "$0")/lib.sh" "$@"
printf '#include <stdio.h>\nvoid kiv_package_x(void) {}\n' > p.c
echo "ki.package.charge('p.c')" > charge.ki

# Four descriptors: the script takes the last one, so the source cannot be opened.
# Whatever the test runner left open is closed first. Not under the sanitizers, whose
# checks need descriptors of their own (UBSan probes memory through a pipe).
if ! ldd "$KIVO" 2> /dev/null | grep -q 'libasan\|libubsan'; then
    (
        for fd in /proc/$BASHPID/fd/*; do
            n=${fd##*/}
            [ "$n" -gt 2 ] && eval "exec $n>&-"
        done
        ulimit -n 4 && "$KIVO" charge.ki
    ) > out1 2>&1
    grep -q "introuvable" out1 && fail "an existing source under ulimit -n 4 is called missing: $(grep introuvable out1)"
    grep -q "Too many open files" out1 || fail "ulimit -n 4: the reason is not given: $(cat out1)"
fi

# A working directory deleted under the interpreter: no build directory can be made there.
echo "ki.package.charge('$WORK/p.c')" > charge_absolute.ki
mkdir gone
(cd gone && rmdir ../gone && "$KIVO" - < "$WORK/charge_absolute.ki" > "$WORK/out2" 2>&1)
grep -q "Impossible de créer un dossier de compilation" out2 || fail "no build directory: not said: $(cat out2)"
grep -q "syntaxe C" out2 && fail "no build directory: the C syntax is blamed"

"$KIVO" --aide $'\e[31mrouge\e]0;titre\a' > out3 2> err3
[ $? -eq 1 ] || fail "--aide with an unknown topic did not exit 1"
grep -q $'\e' err3 && fail "--aide echoed an escape sequence"
grep -q $'\a' err3 && fail "--aide echoed a control character"
grep -q "rouge" err3 || fail "--aide no longer names the topic: $(cat err3)"
"$KIVO" $'--x\e[2J' 2> err4
grep -q $'\e' err4 && fail "an unknown option was echoed with its escape sequence"

for mode in - ""; do
    # shellcheck disable=SC2086
    "$KIVO" $mode < /tmp > out5 2> err5
    status=$?
    [ "$status" -eq 1 ] || fail "kivo $mode < /tmp: exit status $status, expected 1"
    grep -q "entrée standard" err5 || fail "kivo $mode < /tmp: not reported: $(cat err5)"
done
finish
