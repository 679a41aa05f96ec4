# Sourced by the install scripts. apt_install [apt-get install option...] package...
# installs the packages as root or through sudo; with no package it does nothing.
apt_install() {
  local options=() sudo=""
  while [[ "${1:-}" == -* ]]; do options+=("$1"); shift; done
  [ $# -gt 0 ] || return 0
  echo "Installation des paquets manquants: $*"
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${options[@]}" "$@"
}
