#!/usr/bin/env bash
# kivo --verifier on hostile input: a call chain deeper than the run allows, names
# far longer than a table holds, more findings than memory would hold at once, an
# output that cannot be written, option words among the files. Each ends with a
# word and a status, never a crash or a silent success.
source "$(dirname "$0")/lib.sh" "$@"

# 3,662 functions each calling the next: the checker stops at the run's 64 levels.
for i in $(seq 0 3661); do echo "ki.fonction(kiv.f$i, 'kiv.f$((i + 1))()')"; done > chain.ki
echo "kiv.f0()" >> chain.ki
"$KIVO" --verifier chain.ki > chain.out 2> chain.err
status=$?
[ "$status" -eq 1 ] || fail "call chain: status $status, expected 1"
grep -q "plus de 64 appels imbriqués" chain.out || fail "call chain: the depth is not said"

# 400 reads of undefined 900-character names against 400 such names set: the names
# past what a table holds are refused, and the nearest-name search stays short.
awk 'BEGIN { srand(3); for (n = 0; n < 800; n++) { s = ""; for (i = 0; i < 900; i++) s = s (rand() < 0.5 ? "a" : "b");
     print (n < 400 ? "ki.variable " s " = 1" : "ki.console(" s ")") } }' > long.ki
start=$(date +%s)
"$KIVO" --verifier long.ki > long.out
end=$(date +%s)
[ $((end - start)) -lt 20 ] || fail "400 long names took $((end - start)) s"
[ "$(wc -l < long.out)" -eq 800 ] || fail "long names: $(wc -l < long.out) findings, expected 800"

# 100,000 findings under a small address space: said as they are found. (The
# sanitizers reserve more than the limit: skipped there.)
yes "ki.console(x)" | head -n 100000 > many.ki
if (ulimit -v 50000 && "$KIVO" --version > /dev/null 2>&1); then
    (ulimit -v 50000 && "$KIVO" --verifier many.ki > many.out 2> many.err)
    status=$?
    [ "$status" -eq 1 ] || fail "100,000 findings under ulimit -v: status $status: $(head -c 300 many.err)"
    [ "$(wc -l < many.out)" -eq 100000 ] || fail "100,000 findings under ulimit -v: $(wc -l < many.out) lines"
    # A script larger than the memory allowed: a clear message and status 1, no abort.
    yes "ki.console(x)" | head -n 4000000 > huge.ki
    (ulimit -v 50000 && "$KIVO" --verifier huge.ki > /dev/null 2> huge.err)
    status=$?
    [ "$status" -eq 1 ] || fail "a script larger than memory: status $status"
    grep -q "mémoire insuffisante" huge.err || fail "a script larger than memory: $(head -c 300 huge.err)"
    rm -f huge.ki
fi

# Warnings only to a full disk or a closed output: status 1 and one line that says so.
printf "ki.alors\n" > warn.ki
"$KIVO" --verifier warn.ki > /dev/null || fail "a script with warnings only does not exit 0"
if [ -c /dev/full ]; then
    "$KIVO" --verifier warn.ki > /dev/full 2> full.err
    status=$?
    [ "$status" -eq 1 ] || fail "--verifier to /dev/full: status $status, expected 1"
    grep -q "sortie standard" full.err || fail "--verifier to /dev/full: $(cat full.err)"
fi
"$KIVO" --verifier warn.ki >&- 2> closed.err
[ $? -eq 1 ] || fail "--verifier with standard output closed did not exit 1"

# Option words are not files; after -- every word is one.
echo "ki.console('ok')" > ok.ki
"$KIVO" --verifier --sans-couleur ok.ki > opt.out 2>&1 || fail "--verifier --sans-couleur ok.ki: $(cat opt.out)"
"$KIVO" --verifier -- ok.ki > dash.out 2>&1 || fail "--verifier -- ok.ki: $(cat dash.out)"
"$KIVO" --verifier --inconnue ok.ki > bad.out 2> bad.err
[ $? -eq 2 ] || fail "--verifier --inconnue: status, expected 2"
grep -q "option inconnue" bad.err || fail "--verifier --inconnue: $(cat bad.err)"
finish
