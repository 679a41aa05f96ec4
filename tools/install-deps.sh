#!/usr/bin/env bash
# Installs what the build and the tests need, only when something is missing.
# With --interpreter, only what building and running the interpreter needs (make run);
# with --build, also what the release build's tests are built with (make build).
set -euo pipefail
source "$(dirname "$0")/apt-install.sh"
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
command -v gcc >/dev/null || missing+=(gcc)
# Line editing at the prompt (the build goes without it).
[ -f /usr/include/histedit.h ] || missing+=(libedit-dev)
# Optional for the build: kivo --lsp reads and writes its JSON with it.
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
# Optional for the build: kivo --corriger reads a class's .zip archive with it.
[ -f /usr/include/archive.h ] || missing+=(libarchive-dev)
if [ "${1:-}" != "--interpreter" ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  # The editor grammar test and the docs generator (make docs) run on Node.
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  # make deb: dpkg-shlibdeps finds the C library the program needs.
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
fi
apt_install "${missing[@]}"
[ "${1:-}" = "--interpreter" ] || [ "${1:-}" = "--build" ] && exit 0

# The man page's rendering test, the package's check, and the language server's session
# in a real editor, headless (Debian's neovim, not a download).
tests=()
command -v man >/dev/null || tests+=(man-db)
command -v lintian >/dev/null || tests+=(lintian)
command -v nvim >/dev/null || tests+=(neovim)
apt_install --no-install-recommends "${tests[@]}"

# Editor grammar test: its npm packages, pinned by the lockfile; again when the lockfile changes.
editors_test="$(dirname "$0")/../editors/test"
if [ "$editors_test/package-lock.json" -nt "$editors_test/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$editors_test" --no-audit --no-fund
fi

# The VS Code extension's client and packager, pinned by its lockfile (the extension test makes the .vsix).
vscode_extension="$(dirname "$0")/../editors/vscode"
if [ "$vscode_extension/package-lock.json" -nt "$vscode_extension/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$vscode_extension" --no-audit --no-fund
fi

# The debug adapter's test client (VS Code's), pinned by its lockfile.
dap_tests="$(dirname "$0")/../tests/dap"
if [ "$dap_tests/package-lock.json" -nt "$dap_tests/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$dap_tests" --no-audit --no-fund
fi

# The browser build (make web) and its tests: Emscripten, Chromium, an emoji font for the
# page's terminal (their recommended packages, a desktop's worth for Chromium, are not needed).
web=()
command -v emcc >/dev/null || web+=(emscripten)
command -v chromium >/dev/null || web+=(chromium)
[ -f /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf ] || web+=(fonts-noto-color-emoji)
# The page's font for dyslexic readers, packaged with it by make web.
[ -f /usr/share/fonts/woff/opendyslexic/OpenDyslexic-Regular.woff ] || web+=(fonts-opendyslexic)
if ! apt_install --no-install-recommends "${web[@]}"; then
  echo "Paquets de la version navigateur indisponibles (${web[*]}): make web ne pourra pas se construire" >&2
fi
