#!/usr/bin/env bash
# The man page renders with man -l, without warnings, and shows every option of
# the option table (kivo-rows --options).
#   check-man.sh PAGE KIVO_ROWS
set -euo pipefail
page=$1
rows=$2
if ! command -v man >/dev/null; then
  sh "$(dirname "$0")/skip.sh" "man absent: rendering not checked" && exit 77 || exit 1
fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$errors")
if [ -s "$errors" ]; then
  cat "$errors"
  exit 1
fi
words=$("$rows" --options | cut -f1 | tr ', ' '\n\n' | grep -E '^--?[A-Za-z]')
for word in OPTIONS NO_COLOR kivo_history "CODE DE RETOUR" ki.console $words; do
  grep -q -- "$word" <<<"$text" || { echo "man -l $page does not show $word"; exit 1; }
done
echo "man -l $page shows $(wc -w <<<"$words") options"
