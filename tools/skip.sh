#!/bin/sh
# skip.sh MESSAGE: a suite whose tool is missing. Outside CI it is skipped: the message
# goes to standard output and the status is 0 (a test script then exits 77). Under CI
# (CI set, not "false" or "0"), where tools/install-deps.sh installed everything, a
# missing tool is a fault: the message goes to standard error and the status is 1.
case "${CI:-}" in
  ''|false|0) echo "ignoré: $*"; exit 0 ;;
  *) echo "ÉCHEC: $* (CI=$CI: rien n'est ignoré sous CI)" >&2; exit 1 ;;
esac
