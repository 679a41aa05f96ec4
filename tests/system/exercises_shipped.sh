#!/usr/bin/env bash
# The exercises shipped in examples/exercices: each is well-formed, its solution passes
# every test and its wrong attempt fails one, checked as a learner checks them.
exercises=$(cd "$(dirname "$0")/../../examples/exercices" && pwd)
source "$exercises/../../tests/system/lib.sh" "$@"
export XDG_STATE_HOME=$WORK/state
count=0
for kex in "$exercises"/[0-9][0-9]_*.kex; do
    name=$(basename "$kex" .kex)
    count=$((count + 1))
    shown=$("$KIVO" --exercice "$kex" 2>&1) || fail "$name: kivo --exercice $name.kex: $shown"
    # The page reads the exercise as JSON: the same title, and a test for each === test.
    "$KIVO" --exercice "$kex" --json | node -e '
        const e = JSON.parse(require("fs").readFileSync(0, "utf8"));
        const [title, tests] = process.argv.slice(1);
        if (e.titre !== title || e.tests.length !== Number(tests) || e.tests.some((t) => !t.sortie)) process.exit(1);
    ' "$(sed -n '/^=== titre$/{n;p;q}' "$kex")" "$(grep -c '^=== test ' "$kex")" || fail "$name: its --json is not the exercise"
    [ -f "$exercises/solutions/$name.ki" ] || fail "$name: no solutions/$name.ki"
    [ -f "$exercises/faux/$name.ki" ] || fail "$name: no faux/$name.ki"
    out=$("$KIVO" --exercice "$kex" "$exercises/solutions/$name.ki" 2>&1) || fail "$name: the solution fails: $out"
    out=$("$KIVO" --exercice "$kex" "$exercises/faux/$name.ki" 2>&1)
    [ $? -eq 1 ] || fail "$name: the wrong attempt does not fail: $out"
    grep -q '^✗ ' <<<"$out" || fail "$name: the wrong attempt shows no failed test: $out"
done
[ "$count" -ge 12 ] || fail "only $count exercises in examples/exercices"
finish
