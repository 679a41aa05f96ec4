#!/usr/bin/env bash
# --trace writes the path of the run on standard error (each statement with its place,
# "-" for a line a block passes over, each change of a variable, what a condition
# compared and decided) and leaves standard
# output byte for byte as it is; stepping options are refused without a terminal.
source "$(dirname "$0")/lib.sh" "$@"
printf "# module\nki.fonction(kiv.deux, 'ki.variable y = 2; ki.console(y)')\n" > m.kim
cat > s.ki <<'KI'
ki.variable x = 7
ki.if(x < 3)
ki.alors {
ki.console('petit')
}
ki.autre {
ki.console('grand')
}
# un commentaire n'est pas une instruction
ki.lire.module('m.kim')
kiv.deux()
ki.for(i, 1, 2)
ki.variable x = 8
KI
printf "ki.variable e = '\033[31m'\n" >> s.ki
cat > expected <<'TXT'
+ s.ki:1: ki.variable x = 7
  x = '7'
+ s.ki:2: ki.if(x < 3)
  → 7 < 3 : faux → le bloc ki.alors est ignoré, ki.autre s'exécute
+ s.ki:3: ki.alors {
- s.ki:4: ki.console('petit')   (bloc ignoré)
+ s.ki:5: }
+ s.ki:6: ki.autre {
+ s.ki:7: ki.console('grand')
+ s.ki:8: }
+ s.ki:10: ki.lire.module('m.kim')
+ s.ki:11: kiv.deux()
+ m.kim:2: kiv.deux › ki.variable y = 2
  y = '2'
+ m.kim:2: kiv.deux › ki.console(y)
+ s.ki:12: ki.for(i, 1, 2)
  i = '2'
+ s.ki:13: ki.variable x = 8
  x = '8'
+ s.ki:14: ki.variable e = '\x1b[31m'
  e = '\x1b[31m'
TXT
"$KIVO" --rapide s.ki > plain.out 2> plain.err || fail "plain run failed"
"$KIVO" --trace --rapide s.ki > traced.out 2> traced.err || fail "traced run failed"
cmp -s plain.out traced.out || fail "--trace changed standard output"
diff expected traced.err > diff.txt || fail "trace differs: $(cat diff.txt)"
grep -q $'\e' traced.err && fail "an escape byte from a variable reached the trace"

# Standard input as the script: its lines are places of <stdin>.
"$KIVO" --trace --rapide - < s.ki > stdin.out 2> stdin.err || fail "traced stdin run failed"
cmp -s plain.out stdin.out || fail "--trace - changed standard output"
sed 's/^+ s\.ki:/+ <stdin>:/; s/^- s\.ki:/- <stdin>:/' expected | diff - stdin.err > diff2.txt ||
    fail "stdin trace differs: $(cat diff2.txt)"

# One stream for both: each statement's trace comes before what it prints.
"$KIVO" --trace --rapide --sans-couleur s.ki > both 2>&1
grep -A1 -x "+ s.ki:7: ki.console('grand')" both | tail -1 | grep -qx grand ||
    fail "the trace and the output are out of order: $(head -12 both)"

# --trace=json: one object a statement run, after it, with every variable's value then.
"$KIVO" --trace=json --rapide s.ki > json.out 2> json.err || fail "json trace run failed"
cmp -s plain.out json.out || fail "--trace=json changed standard output"
python3 - json.err <<'PY' || fail "json trace: $(head -3 json.err)"
import json, sys
steps = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
places = [(s["file"], s["line"], s["function"]) for s in steps]
assert ("s.ki", 4, None) not in places, "a passed-over line is a step"
body = steps[places.index(("m.kim", 2, "kiv.deux"))]
assert body["stack"] == [{"function": "kiv.deux", "file": "s.ki", "line": 11}], body
assert body["variables"] == {"x": "7", "y": "2"}, body
assert steps[2]["text"] == "ki.alors {" and steps[2]["skipping"] is True, steps[2]
assert steps[-1]["variables"]["e"] == "\x1b[31m", steps[-1]
assert len(steps) == 14, len(steps)
PY

# --trace=json-changements: the same objects, each step's variables only those it
# created or changed; folded in order they are --trace=json's at every step, and a
# stop object holds them all.
"$KIVO" --trace=json-changements --rapide s.ki > changes.out 2> changes.err || fail "json changes run failed"
cmp -s plain.out changes.out || fail "--trace=json-changements changed standard output"
printf '\n\n\nc\n' | "$KIVO" --trace=json-changements --pas-a-pas --arret m.kim:2 --rapide s.ki > /dev/null 2> changes-stops.err
python3 - json.err changes.err changes-stops.err <<'PY' || fail "json changes: $(head -3 changes.err)"
import json, sys
full, changes, stepped = ([json.loads(line) for line in open(name, encoding="utf-8")] for name in sys.argv[1:])
assert len(changes) == len(full), (len(changes), len(full))
folded = {}
for whole, step in zip(full, changes):
    assert {k: v for k, v in step.items() if k != "variables"} == {k: v for k, v in whole.items() if k != "variables"}, step
    assert all(folded.get(name) != value for name, value in step["variables"].items()), ("unchanged value sent", step)
    folded.update(step["variables"])
    assert folded == whole["variables"], (folded, whole)
assert changes[1]["variables"] == {}, changes[1]
stops = [s for s in stepped if s.get("stop")]
assert [(s["file"], s["line"]) for s in stops] == [("s.ki", 1), ("s.ki", 2), ("s.ki", 3), ("s.ki", 6), ("m.kim", 2)], stops
assert stops[0]["variables"] == {} and all(s["variables"] == {"x": "7"} for s in stops[1:]), stops
PY

# Stepping driven by a tool: a stop object before the statement, one command line each.
printf '\nc\nq\n' | "$KIVO" --trace=json --pas-a-pas --arret m.kim:2 --rapide s.ki > tool.out 2> tool.err
[ $? -eq 0 ] || fail "json stepping: status $?"
python3 - tool.err <<'PY' || fail "json stepping: $(cut -c1-80 tool.err)"
import json, sys
stops = [(s["file"], s["line"]) for s in map(json.loads, open(sys.argv[1], encoding="utf-8")) if s.get("stop")]
assert stops == [("s.ki", 1), ("s.ki", 2), ("m.kim", 2)], stops
PY
# JSON is UTF-8: a script saved in Latin-1 (café as caf\xe9), or a cut or overlong
# sequence, still gives lines any JSON reader takes, each such byte as U+FFFD.
printf "ki.variable l = 'caf\351 \303 \300\257 \355\240\200 \303\251'\n" > latin1.ki
"$KIVO" --trace=json latin1.ki > /dev/null 2> latin1.json || fail "json trace of a Latin-1 script failed"
python3 - latin1.json <<'PY' || fail "json trace of a Latin-1 script: $(cat -v latin1.json)"
import json, sys
step = json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))
assert step["variables"]["l"] == "caf\ufffd \ufffd \ufffd\ufffd \ufffd\ufffd\ufffd é", step
PY
grep -q grand tool.out || fail "json stepping: c did not run on"
# c at a line that holds several statements (a one-line body) runs past the rest of it.
printf 'c\nc\n' | "$KIVO" --trace=json --arret m.kim:2 --rapide s.ki > body.out 2> body.err
python3 - body.err <<'PY' || fail "c in a one-line body: $(grep stop body.err | cut -c1-80)"
import json, sys
stops = [(s["file"], s["line"], s["text"]) for s in map(json.loads, open(sys.argv[1], encoding="utf-8")) if s.get("stop")]
assert stops == [("m.kim", 2, "ki.variable y = 2")], stops
PY
grep -qx 2 body.out || fail "c in a one-line body: the rest of the body did not run"
grep -q "^2$" tool.out && fail "json stepping: q did not end the run"

for args in "--pas-a-pas s.ki" "--arret 3 s.ki"; do
    # shellcheck disable=SC2086
    "$KIVO" $args < /dev/null > out 2> err
    status=$?
    [ "$status" -eq 2 ] || fail "$args without a terminal: status $status, expected 2"
    grep -q "terminal" err || fail "$args without a terminal: $(cat err)"
    [ -s out ] && fail "$args without a terminal ran the script"
done
for bad in "0" "x" "m.kim:" ":3" ""; do
    "$KIVO" --arret "$bad" s.ki < /dev/null > out 2> err
    [ $? -eq 2 ] || fail "--arret '$bad' was not refused"
    grep -q -- "--arret" err || fail "--arret '$bad': $(cat err)"
done
finish
