#!/usr/bin/env bash
# SIGINT, SIGTERM or SIGHUP during a pause, output to a file: what was printed before
# is kept, nothing after runs, the exit status is 130, 143 or 129, and a prompt session
# fed from a file deletes its package libraries as "exit" would. A line that never
# ends (standard input from /dev/zero) is no shelter from them.
source "$(dirname "$0")/lib.sh" "$@"
# Job control: without it a background job starts with SIGINT ignored.
set -m
export TMPDIR=$WORK/tmp
mkdir tmp

# Waits (at most 20 s) until the file exists and is not empty.
wait_for() {
    for _ in $(seq 1 200); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 never appeared"
}

printf "ki.console('avant la pause')\nki.execute.c(fprintf(stderr, \"pret\\\\n\");)\nki.delai(30000)\nki.console('jamais')\n" > pause.ki
status_for() {
    case $1 in INT) echo 130 ;; TERM) echo 143 ;; HUP) echo 129 ;; esac
}
for signal in INT TERM HUP; do
    "$KIVO" pause.ki > "out.$signal" 2> "ready.$signal" &
    pid=$!
    wait_for "ready.$signal"
    sleep 0.3
    kill -"$signal" $pid
    wait $pid
    status=$?
    expected=$(status_for $signal)
    [ "$status" -eq "$expected" ] || fail "SIG$signal: exit status $status, expected $expected"
    grep -q "^avant la pause" "out.$signal" || fail "SIG$signal: the output before the pause was lost"
    grep -q "Code C exécuté avec succès" "out.$signal" || fail "SIG$signal: the output before the pause was lost"
    grep -q "jamais" "out.$signal" && fail "SIG$signal: the script went on"
done

# An endless line on standard input, as the script itself or for ki.input.
printf "ki.console('lu')\nki.input(x, 'Nom ? ')\nki.console('jamais')\n" > lit.ki
for signal in INT TERM HUP; do
    for run in script input; do
        if [ $run = script ]; then
            "$KIVO" - < /dev/zero > "zero.$signal.$run" &
        else
            "$KIVO" lit.ki < /dev/zero > "zero.$signal.$run" &
        fi
        pid=$!
        # Signalled once it is inside the endless read: the script's first line printed
        # (flushed before ki.input waits), or a megabyte of standard input read, whatever the load.
        if [ $run = input ]; then
            wait_for "zero.$signal.$run"
        else
            for _ in $(seq 1 200); do
                [ "$(awk '/^rchar:/ {print $2}' /proc/$pid/io 2> /dev/null)" -gt 1000000 ] 2> /dev/null && break
                sleep 0.1
            done
        fi
        sleep 0.1
        kill -"$signal" $pid
        # Not ended within 5 s: the signal was lost in the read.
        for _ in $(seq 1 50); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
        if kill -0 $pid 2> /dev/null; then
            fail "SIG$signal while reading an endless line ($run): still running"
            kill -KILL $pid
        fi
        wait $pid
        status=$?
        [ "$status" -eq "$(status_for $signal)" ] || fail "SIG$signal, endless line ($run): exit status $status"
    done
    grep -q "^lu" "zero.$signal.input" || fail "SIG$signal, endless line: the output before the read was lost"
done

# A prompt session (input from a file, not a terminal) with a package loaded.
printf "#include <stdio.h>\nvoid kiv_package_x(void) {}\n" > p.c
printf "ki.package.charge('p.c')\nki.execute.c(fprintf(stderr, \"pret\\\\n\");)\nki.delai(30000)\nki.console('jamais')\n" > session.txt
"$KIVO" < session.txt > out.prompt 2> ready.prompt &
pid=$!
wait_for ready.prompt
sleep 0.3
kill -INT $pid
wait $pid
status=$?
[ "$status" -eq 130 ] || fail "prompt: exit status $status, expected 130"
grep -q "Package prêt" out.prompt || fail "prompt: the output before the pause was lost"
ls kivo_pkg_* > /dev/null 2>&1 && fail "prompt: package libraries left behind"
[ -z "$(ls -A tmp)" ] || fail "private directories left in TMPDIR: $(ls -A tmp)"
ls -a | grep -q '^\.kivo_build_' && fail "a private build directory was left behind"

# A prompt waiting for its next line on a pipe that stays open: the wait ends too.
mkfifo entree
"$KIVO" < entree > out.pipe 2> err.pipe &
pid=$!
exec 3> entree
echo "ki.execute.c(fprintf(stderr, \"pret\\n\");)" >&3
wait_for err.pipe
sleep 0.3
kill -INT $pid
wait $pid
status=$?
exec 3>&-
[ "$status" -eq 130 ] || fail "prompt on a pipe: exit status $status, expected 130"
grep -q "Code C exécuté avec succès" out.pipe || fail "prompt on a pipe: the output before the wait was lost"
finish
