#!/usr/bin/env bash
# The man page renders with man -l, without warnings, and shows its options.
set -euo pipefail
page=$1
if ! command -v man >/dev/null; then
  echo "man absent: rendering not checked"
  exit 77
fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$errors")
if [ -s "$errors" ]; then
  cat "$errors"
  exit 1
fi
for word in OPTIONS --help --version --sans-couleur --rapide --aide --verifier NO_COLOR ki.console; do
  grep -q -- "$word" <<<"$text" || { echo "man -l $page does not show $word"; exit 1; }
done
