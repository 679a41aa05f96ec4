#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks it with lintian (no error allowed),
# unpacks it into a temporary root and runs kivo and examples from there.
set -euo pipefail
here=$(dirname "$0")
build=$(cd "$1" && pwd)
for tool in dpkg-deb dpkg-shlibdeps lintian readelf; do
  if ! command -v "$tool" >/dev/null; then
    sh "$here/skip.sh" "$tool absent: package not tested (tools/install-deps.sh installs it)" && exit 77 || exit 1
  fi
done
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
fail() { echo "$deb: $*"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for needed in gcc libedit2 libc6; do
  grep -qw "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# Errors fail the test; warnings are shown (the project's note lists those it accepts).
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v "running with root privileges" "$work/lintian.txt" || true
! grep -q "^E: " "$work/lintian.txt" || fail "lintian reports errors"

dpkg -x "$deb" "$work/root"
root=$work/root
for file in usr/share/man/man1/kivo.1.gz usr/share/doc/kivo/copyright usr/share/doc/kivo/changelog.gz \
            usr/share/doc/kivo/reference.md usr/share/doc/kivo/tutoriel.md usr/share/doc/kivo/examples/bonjour.ki \
            usr/share/vim/vimfiles/syntax/kivo.vim usr/share/vim/vimfiles/ftdetect/kivo.vim \
            usr/share/kivo/vscode/package.json usr/share/kivo/vscode/syntaxes/kivo.tmLanguage.json; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
# The extension's language client comes with it, and none of the packaging tools.
if [ -d "$here/../editors/vscode/node_modules" ]; then
  [ -f "$root/usr/share/kivo/vscode/node_modules/vscode-languageclient/package.json" ] ||
    fail "the VS Code extension lacks vscode-languageclient"
fi
[ ! -e "$root/usr/share/kivo/vscode/node_modules/@vscode" ] || fail "the VS Code extension ships its packaging tools"
kivo=$root/usr/bin/kivo
! readelf -S "$kivo" | grep -q '\.debug_' || fail "/usr/bin/kivo keeps its debug information"
# The changelog's last entry is the package's version.
version=$(dpkg-deb -f "$deb" Version)
zcat "$root/usr/share/doc/kivo/changelog.gz" | head -1 | grep -q "^kivo ($version) " ||
  fail "changelog's last entry is not $version (packaging/changelog)"
zcat "$root/usr/share/man/man1/kivo.1.gz" | grep -q '^\.TH KIVO 1' || fail "the man page does not decompress"

shown=$("$kivo" --version </dev/null) || fail "kivo --version failed"
grep -q "^Kivo ${version%.*}" <<<"$shown" || fail "kivo --version says $shown for the package $version"
echo "kivo --version: $shown"
out=$(cd "$root/usr/share/doc/kivo" && "$kivo" examples/bonjour.ki </dev/null)
grep -q "Bonjour tout le monde!" <<<"$out" || fail "unexpected output of bonjour.ki: $out"

# An example that builds a C package, run where it is installed by a user who cannot
# write there, is told how to make a copy that can.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && command -v gcc >/dev/null; then
  advice=$(cd "$root/usr/share/doc/kivo" &&
           setpriv --reuid=nobody --regid=nogroup --clear-groups "$kivo" examples/package_demo.ki 2>&1 >/dev/null </dev/null) || true
  grep -q "cp -r $root/usr/share/doc/kivo/examples ~/kivo/" <<<"$advice" ||
    fail "no advice about a writable copy for an installed example: $advice"
  echo "installed example in a read-only folder: $advice"
fi
echo "package $(basename "$deb") ($(stat -c %s "$deb") bytes) installs and runs"
