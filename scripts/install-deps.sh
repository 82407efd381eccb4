#!/usr/bin/env bash
# Installs the Debian packages of the named sections of scripts/packages.txt (demo, display,
# test; all of them when none is named). Run as root on Debian 12; does nothing when everything
# is already there.
set -euo pipefail
cd "$(dirname "$0")"
wanted=" $* "
mapfile -t packages < <(awk -v wanted="$wanted" '
  /^#[[:space:]]*\[[a-z]+\]/ { match($0, /\[[a-z]+\]/); section = substr($0, RSTART + 1, RLENGTH - 2); next }
  { sub(/#.*/, ""); gsub(/[[:space:]]/, "") }
  $0 != "" && (wanted ~ /^ *$/ || index(wanted, " " section " ") > 0) { print }' packages.txt | sort -u)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)); then exit 0; fi
if [[ $(id -u) -ne 0 ]]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 (the 32-bit Windows tests) comes from the i386 architecture.
if [[ " ${missing[*]} " == *" wine32 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386
then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
