#!/usr/bin/env python3
"""How much of what the run refuses kivo --verifier foresees, on generated programs.

usage (from the project folder, after make build):
  python3 tools/checker-coverage.py [COUNT] [START] [--kivo build/kivo] [--gen PATH/gen.py] [--jobs 4] [--show N]

Each generated file-mode script runs once with --expliquer --trace=json (standard error
merged into standard output: both flush before they write, so the order holds); what is
printed between two trace lines belongs to the second one's statement. A statement's place
is where it is written (a function's statement: its definition line); it is reached when the
trace shows it run outside a passed-over block. Then --verifier reads the same script, and:

  recall (errors)      places whose run printed ERREUR KIVO that the checker flags (any
                       finding at that place, or at the script line that called it)
  recall (+ notes)     the same, counting the places with only an explanation line too
  line-decidable       among the ERREUR places, those whose text run alone in a fresh
                       interpreter prints the same ERREUR lines, none of them a lookup that
                       earlier lines decide (a variable, a database): a line alone decides them
  precision            checker errors on reached places whose run printed ERREUR KIVO or
                       an explanation there (or, for a call, inside the call)
  generic              ERREUR places explained only by "sa fiche en donne les causes"
"""
import argparse, json, os, re, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

ap = argparse.ArgumentParser()
ap.add_argument("count", nargs="?", type=int, default=1000)
ap.add_argument("start", nargs="?", type=int, default=1)
ap.add_argument("--kivo", default="build/kivo")
ap.add_argument("--gen", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                              "../../../shared/tools/same-behaviour/gen.py"))
ap.add_argument("--jobs", type=int, default=4)
ap.add_argument("--show", type=int, default=0, help="print this many missed places of each kind")
opt = ap.parse_args()
KIVO = os.path.abspath(opt.kivo)
sys.path.insert(0, os.path.dirname(os.path.abspath(opt.gen)))
import gen  # noqa: E402

ERROR = re.compile(rb"ERREUR KIVO: (.*?)(?:\x1b\[0m)?$")
FINDING = re.compile(r"^(.*?):(\d+):\d+: (erreur|avertissement): (.*)$")
GENERIC = b"sa fiche en donne les causes"
NOTE = "💡 ".encode()
STATEFUL = (b"Variable non trouv\xc3\xa9e", b"Base de donn\xc3\xa9es non trouv\xc3\xa9e")
ENV = {k: v for k, v in os.environ.items() if not k.startswith("KIVO_") and k not in ("NO_COLOR", "LD_PRELOAD")}
ENV["LC_ALL"] = "C.UTF-8"


def run(args, cwd, stdin=b"", env=None):
    try:
        p = subprocess.run([KIVO] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=cwd,
                           env=env or ENV, timeout=10)
        return p.stdout
    except subprocess.TimeoutExpired:
        return None


def errors_alone(text, cwd):
    with open(os.path.join(cwd, "alone.ki"), "wb") as f:
        f.write(text + b"\n")
    out = run(["--rapide", "alone.ki"], cwd) or b""
    return sorted(m.group(1) for m in map(ERROR.search, out.split(b"\n")) if m)


def one(seed):
    prog = gen.generate(seed)
    if prog["mode"] != "file":
        return None
    with tempfile.TemporaryDirectory(prefix="cover-") as d:
        with open(os.path.join(d, "script.ki"), "wb") as f:
            f.write(prog["script"])
        for name, data in prog["files"].items():
            os.makedirs(os.path.dirname(os.path.join(d, name)) or d, exist_ok=True)
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        env = dict(ENV, **prog["env"])
        out = run(["--rapide", "--expliquer", "--trace=json", "script.ki"], d, prog["stdin"], env)
        if out is None:
            return None
        # place -> [reached, errors, noted, generic only, text, call lines]
        places = {}
        failing_calls = set()
        pending = []
        for line in out.split(b"\n"):
            # A line printed without its newline (a colour reset) may come first.
            at = line.find(b'{"file"')
            if at >= 0:
                pending.append(line[:at])
                try:
                    step = json.loads(line[at:])
                except ValueError:
                    pending = []
                    continue
                if step["skipping"]:
                    pending = []
                    continue
                key = (step["file"], step["line"])
                entry = places.setdefault(key, [True, [], False, True, step["text"].encode("utf-8", "surrogateescape"),
                                                set()])
                calls = [s["line"] for s in step["stack"] if s["file"] == "script.ki"]
                entry[5].update(calls[:1])
                errs = [m.group(1) for m in map(ERROR.search, pending) if m]
                notes = [p for p in pending if NOTE in p]
                # What fails inside a call fails while its script line runs.
                if errs or notes:
                    failing_calls.update(("script.ki", c) for c in calls)
                entry[1] += errs
                if notes:
                    entry[2] = True
                if errs and not all(GENERIC in n for n in notes):
                    entry[3] = False
                pending = []
            else:
                pending.append(line)
        # What is said at the end of the script (a block never closed) names its place.
        for line in pending:
            m = re.search(rb"\xf0\x9f\x92\xa1 script\.ki:(\d+)", line)
            if m and ("script.ki", int(m.group(1))) in places:
                places[("script.ki", int(m.group(1)))][2] = True
        check = run(["--verifier", "script.ki"], d) or b""
        flagged, errors = set(), set()
        for text in check.decode("utf-8", "replace").split("\n"):
            m = FINDING.match(text)
            if m:
                flagged.add((m.group(1), int(m.group(2))))
                if m.group(3) == "erreur":
                    errors.add((m.group(1), int(m.group(2))))
        result = dict(err=0, err_flagged=0, noted=0, noted_flagged=0, decidable=0, decidable_flagged=0,
                      generic=0, checked=0, checked_fail=0, missed=[], false=[], missed_any=[], generic_list=[])
        for key, (reached, errs, noted, generic_only, text, calls) in places.items():
            seen = key in flagged or any(("script.ki", c) in flagged for c in calls)
            if errs or noted:
                result["noted"] += 1
                result["noted_flagged"] += seen
            if errs:
                result["err"] += 1
                result["err_flagged"] += seen
                result["generic"] += generic_only
                if generic_only:
                    result["generic_list"].append(errs[0])
                if not seen:
                    result["missed_any"].append((seed, key, text, errs[0]))
                if sorted(errs) == errors_alone(text, d) and not any(e in STATEFUL for e in errs):
                    result["decidable"] += 1
                    result["decidable_flagged"] += seen
                    if not seen:
                        result["missed"].append((seed, key, text, errs[0]))
            if key in errors:
                result["checked"] += 1
                if errs or noted or key in failing_calls:
                    result["checked_fail"] += 1
                else:
                    result["false"].append((seed, key, text))
        return result


totals = {}
missed, false, missed_any, generic_list = [], [], [], []
with ThreadPoolExecutor(opt.jobs) as pool:
    for r in pool.map(one, range(opt.start, opt.start + opt.count)):
        if r is None:
            continue
        totals["programs"] = totals.get("programs", 0) + 1
        for k, v in r.items():
            if k == "missed":
                missed += v
            elif k == "missed_any":
                missed_any += v
            elif k == "generic_list":
                generic_list += v
            elif k == "false":
                false += v
            else:
                totals[k] = totals.get(k, 0) + v


def share(a, b):
    return f"{100.0 * totals.get(a, 0) / max(totals.get(b, 0), 1):.2f}% ({totals.get(a, 0)}/{totals.get(b, 0)})"


print(f"programs (file mode): {totals.get('programs', 0)}, seeds {opt.start}..{opt.start + opt.count - 1}")
print("recall, ERREUR KIVO places:     ", share("err_flagged", "err"))
print("recall, with explanation-only:  ", share("noted_flagged", "noted"))
print("recall, line-decidable places:  ", share("decidable_flagged", "decidable"))
print("precision, checker errors:      ", share("checked_fail", "checked"))
print("generic explanation only:       ", share("generic", "err"))
for seed, key, text, err in missed[:opt.show]:
    print("missed", seed, key, text.decode("utf-8", "replace")[:120], "=>", err.decode("utf-8", "replace")[:100])
for seed, key, text, err in missed_any[:opt.show]:
    print("missed (any)", seed, key, text.decode("utf-8", "replace")[:120], "=>", err.decode("utf-8", "replace")[:100])
if opt.show:
    from collections import Counter
    for message, n in Counter(generic_list).most_common(opt.show):
        print("generic", n, message.decode("utf-8", "replace")[:120])
for seed, key, text in false[:opt.show]:
    print("false", seed, key, text.decode("utf-8", "replace")[:120])
