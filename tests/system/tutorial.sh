#!/usr/bin/env bash
# A learner's first steps, as the README and the tutorial write them: make install-user
# puts kivo in ~/.local/bin of a fresh home and says how to reach it when the PATH
# lacks that folder; then every command of the tutorial, typed as written from the
# project folder, prints what the tutorial shows, and every kivo line of the README runs.
# The help's footer points to the reference that goes with the binary.
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/lib.sh" "$@"
BUILD=$(cd "$(dirname "$KIVO")" && pwd)
export HOME=$WORK/home
mkdir -p "$HOME"
bin=$HOME/.local/bin

bash "$ROOT/tools/install-user.sh" "$BUILD" > first 2>&1 || fail "install-user failed: $(cat first)"
[ -x "$bin/kivo" ] || fail "no kivo in $bin"
[ -f "$HOME/.local/share/man/man1/kivo.1.gz" ] || fail "no man page in ~/.local/share/man"
grep -qF 'export PATH="$HOME/.local/bin:$PATH"' first || fail "no PATH advice while ~/.local/bin is missing: $(cat first)"
PATH="$bin:$PATH" bash "$ROOT/tools/install-user.sh" "$BUILD" > again 2>&1 || fail "second install-user failed"
grep -q PATH again && fail "PATH advice although ~/.local/bin is on it: $(cat again)"
# An older kivo earlier on the PATH is named.
mkdir -p older && printf '#!/bin/sh\n' > older/kivo && chmod +x older/kivo
PATH="$WORK/older:$bin:$PATH" bash "$ROOT/tools/install-user.sh" "$BUILD" > shadowed 2>&1
grep -qF "$WORK/older/kivo" shadowed || fail "an earlier kivo on the PATH is not named: $(cat shadowed)"
if command -v man > /dev/null; then
    [ "$(PATH="$bin:$PATH" man -w kivo 2>/dev/null)" = "$HOME/.local/share/man/man1/kivo.1.gz" ] ||
        fail "man kivo does not find the installed page"
fi

# kivo --aide's footer names the reference this binary goes with: the installed one, or
# the clone's for a build folder inside it (relative from the project folder).
footer=$(cd "$ROOT" && "$bin/kivo" --aide ki.console | tail -n 1)
[[ $footer == *"$HOME/.local/share/doc/kivo/reference.md"* ]] || fail "installed footer: $footer"
if [ -f "$BUILD/../docs/reference.md" ]; then
    footer=$(cd "$BUILD/.." && "$KIVO" --aide ki.console | tail -n 1)
    [[ $footer == *": docs/reference.md "* ]] || fail "footer in the clone: $footer"
fi

node "$ROOT/tools/gen-docs.js" --as-written "$bin" "$BUILD/tests/libfake_clock.so" > tutorial 2>&1 ||
    fail "the tutorial as written: $(cat tutorial)"

# The other kivo lines of the README's and the tutorial's sh blocks, from the project
# folder, with no keyboard; a line that names the learner's own files (mon_script.ki,
# copies/) stands for what the learner writes.
count=0
while IFS= read -r line; do
    command=${line%%#*}
    (cd "$ROOT" && PATH="$bin:$PATH" bash -c "$command") < /dev/null > out 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "$command ended with status $status: $(head -c 2000 out)"
    # Red: an error the run printed, not one that kivo --aide lists.
    grep -q $'\e\\[31mERREUR KIVO' out && fail "$command printed an error: $(head -c 2000 out)"
    count=$((count + 1))
done < <(awk '/<!-- exemple:/ { example = 1 } /<!-- fin -->/ { example = 0 }
              /^ *```sh$/ { inside = 1; next } /^ *```/ { inside = 0 }
              inside && !example && /^ *kivo / && !/mon_script\.ki|copies\// { sub(/^ +/, ""); print }' \
             "$ROOT/README.md" "$ROOT/docs/tutoriel.md")
[ "$count" -ge 6 ] || fail "the README and the tutorial show $count kivo commands, expected their first steps"

# make uninstall-user takes back what was installed, and only that.
touch "$bin/autre"
bash "$ROOT/tools/install-user.sh" --remove > removed 2>&1 || fail "uninstall failed: $(cat removed)"
for gone in "$bin/kivo" "$HOME/.local/share/man/man1/kivo.1.gz" "$HOME/.local/share/doc/kivo"; do
    [ -e "$gone" ] && fail "still there after uninstall: $gone"
done
[ -e "$bin/autre" ] || fail "uninstall removed another program of ~/.local/bin"
finish
