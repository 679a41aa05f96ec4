# Shared by the process-level checks: a private work directory and a failure helper.
# Usage in a check: source lib.sh "$@"  (first argument: the interpreter)
set -u
KIVO=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kivo_system_XXXXXX")
cd "$WORK" || exit 2
export ASAN_OPTIONS=exitcode=99
export UBSAN_OPTIONS=halt_on_error=1:exitcode=98
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}
finish() {
    cd / || exit 2
    if [ "$FAILED" -eq 0 ]; then rm -rf "$WORK"; else echo "work directory kept: $WORK" >&2; fi
    exit "$FAILED"
}
