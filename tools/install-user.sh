#!/usr/bin/env bash
# make install-user: kivo for this user alone, without root: the program in ~/.local/bin,
# its manual in ~/.local/share/man, the reference, tutorial and examples in
# ~/.local/share/doc/kivo. Says how to put ~/.local/bin on the PATH when it is missing.
#   bash tools/install-user.sh BUILD_DIR
#   bash tools/install-user.sh --remove      make uninstall-user: removes those, nothing else
set -euo pipefail
prefix="${HOME:?HOME is not set}/.local"
if [ "${1:-}" = "--remove" ]; then
    # Named one by one, not read from a build folder's manifest: that lists the last
    # install of any prefix (a sudo one under /usr/local included).
    rm -f "$prefix/bin/kivo" "$prefix"/share/man/man1/kivo.1 "$prefix"/share/man/man1/kivo.1.gz
    rm -rf "$prefix/share/doc/kivo"
    echo "kivo est retiré de $prefix."
    exit 0
fi
build=${1:?usage: install-user.sh BUILD_DIR | --remove}
cmake --install "$build" --prefix "$prefix" > /dev/null
echo "kivo est installé dans $prefix/bin (son manuel : man kivo)."
case ":${PATH:-}:" in
    *":$prefix/bin:"* | *":$prefix/bin/:"*)
        # Another kivo earlier on the PATH (an older install under /usr/local) would run instead.
        found=$(command -v kivo || true)
        if [ -n "$found" ] && [ "$found" != "$prefix/bin/kivo" ] && [ "$found" != "$prefix/bin//kivo" ]; then
            echo "Attention : la commande kivo lance $found, placé avant $prefix/bin dans le PATH."
        fi
        ;;
    *)
        # Single quotes: the line is to be copied as it is, $HOME and $PATH included.
        echo "Le dossier $prefix/bin n'est pas encore dans le PATH : la commande kivo n'y serait pas trouvée."
        echo 'Pour ce terminal, tapez :'
        echo '  export PATH="$HOME/.local/bin:$PATH"'
        echo 'Pour les prochains terminaux aussi, ajoutez cette ligne à la fin de ~/.bashrc :'
        echo '  echo '"'"'export PATH="$HOME/.local/bin:$PATH"'"'"' >> ~/.bashrc'
        ;;
esac
