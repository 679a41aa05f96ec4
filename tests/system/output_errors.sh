#!/usr/bin/env bash
# Output that cannot be written is never reported as success: a full disk or a closed
# standard output gives one line on standard error and exit status 1, in file mode,
# at the prompt, and for --help, --version and --aide. A reader that goes away still
# stops the interpreter by SIGPIPE.
source "$(dirname "$0")/lib.sh" "$@"
echo "ki.console('bonjour')" > s.ki
printf "ki.console('bonjour')\nexit\n" > session.txt

expect_error() {  # what, status, stderr file
    [ "$2" -eq 1 ] || fail "$1: exit status $2, expected 1"
    lines=$(wc -l < "$3")
    [ "$lines" -eq 1 ] || fail "$1: $lines lines on standard error, expected 1: $(cat "$3")"
    grep -q "sortie standard" "$3" || fail "$1: the message does not name the output: $(cat "$3")"
}
[ -c /dev/full ] || { fail "no /dev/full on this machine"; finish; }
"$KIVO" s.ki > /dev/full 2> err1
expect_error "script to /dev/full" $? err1
"$KIVO" < session.txt > /dev/full 2> err2
expect_error "prompt to /dev/full" $? err2
"$KIVO" s.ki >&- 2> err3
expect_error "script with standard output closed" $? err3
# An error at a flush before the end: the inline program's build flushes first, and
# nothing after the failure runs (no program output reaches the terminal).
echo "ki.execute.c(fprintf(stderr, \"lancé\\n\");)" > c.ki
"$KIVO" c.ki > /dev/full 2> err4
expect_error "flush before a child process" $? err4

# The modes that only print say so too.
n=10
for mode in --help --version --aide "--aide ki.console"; do
    # shellcheck disable=SC2086
    "$KIVO" $mode > /dev/full 2> "err$n"
    expect_error "$mode to /dev/full" $? "err$n"
    # shellcheck disable=SC2086
    "$KIVO" $mode >&- 2> "err$n.closed"
    expect_error "$mode with standard output closed" $? "err$n.closed"
    n=$((n + 1))
done

# The trace is what --trace was asked for: a trace that cannot be written is no success.
for trace in --trace --trace=json; do
    "$KIVO" $trace s.ki > /dev/null 2> /dev/full
    status=$?
    [ "$status" -eq 1 ] || fail "$trace to a full standard error: status $status, expected 1"
    "$KIVO" $trace - < s.ki > /dev/null 2> /dev/full
    status=$?
    [ "$status" -eq 1 ] || fail "$trace - to a full standard error: status $status, expected 1"
done
"$KIVO" s.ki > /dev/null 2> /dev/full || fail "without --trace, a full standard error changed the status"

"$KIVO" s.ki > written 2> err5
[ $? -eq 0 ] || fail "a normal run did not exit 0"
[ -s err5 ] && fail "a normal run wrote to standard error"

# SIGPIPE keeps its default action unless it was ignored before we started.
ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status 2>/dev/null)
if [ -n "$ignored" ] && (( (0x$ignored & (1 << 12)) == 0 )); then
    for i in $(seq 1 3000); do echo "ki.console('une ligne assez longue pour remplir le tube')"; done > long.ki
    "$KIVO" long.ki 2> err6 | head -c 1 > /dev/null
    status=${PIPESTATUS[0]}
    [ "$status" -eq 141 ] || fail "a closed pipe gave status $status, expected 141 (SIGPIPE)"
    [ -s err6 ] && fail "a closed pipe wrote to standard error: $(cat err6)"
fi
finish
