#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a temporary root and
# runs kivo and an example from there.
set -euo pipefail
build=$(cd "$1" && pwd)
if ! command -v dpkg-deb >/dev/null; then
  sh "$(dirname "$0")/skip.sh" "dpkg-deb absent: package not built" && exit 77 || exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in gcc libedit2; do
  grep -qw "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends"; exit 1; }
done
dpkg -x "$deb" "$work/root"
kivo=$work/root/usr/bin/kivo
for file in usr/share/man/man1/kivo.1 usr/share/doc/kivo/reference.md usr/share/doc/kivo/tutoriel.md \
            usr/share/doc/kivo/examples/bonjour.ki; do
  [ -f "$work/root/$file" ] || { echo "missing from the package: /$file"; exit 1; }
done
version=$("$kivo" --version </dev/null) || { echo "kivo --version failed"; exit 1; }
grep -q "^Kivo [0-9]" <<<"$version" || { echo "unexpected kivo --version: $version"; exit 1; }
echo "kivo --version: $version"
out=$(cd "$work/root/usr/share/doc/kivo/examples" && "$kivo" bonjour.ki </dev/null)
grep -q "Bonjour tout le monde!" <<<"$out" || { echo "unexpected output of bonjour.ki: $out"; exit 1; }
echo "package $(basename "$deb") installs and runs"
