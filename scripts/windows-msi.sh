#!/usr/bin/env bash
# Builds the Windows installers from the distribution folder scripts/windows-dist.sh made: one
# MSI for x86 and one for x64, with wixl (msitools) from packaging/windows/OrvekaSignPad.wxs,
# then the database fixups of packaging/windows/fixups.sql.
#   scripts/windows-msi.sh [DIST] [OUT]   (default out/dist/windows and the folder above DIST)
# ORVEKA_MSI_VERSION sets another product version (three parts), as the upgrade test needs for
# its earlier package. Writes OUT/OrvekaSignPad-<version>-<arch>.msi.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dist="$(cd "${1:-out/dist/windows}" && pwd)"
out="$(mkdir -p "${2:-$dist/..}" && cd "${2:-$dist/..}" && pwd)"
version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
version="${ORVEKA_MSI_VERSION:-$version}"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "not a version: '$version'" >&2; exit 1; }

for arch in x86 x64; do
  msi="$out/OrvekaSignPad-$version-$arch.msi"
  rm -f "$msi"
  # wixl takes no absolute source paths: the sources are named from the distribution folder.
  (cd "$dist" && wixl -a "$arch" -D Arch="$arch" -D Version="$version" -D Source="$arch" \
    -D Common=. -o "$msi" "$root/packaging/windows/OrvekaSignPad.wxs")
  # A permanent component whose key path is a registry value, on x64 in the 64-bit view.
  permanent=20
  [[ $arch == x64 ]] && permanent=276
  while IFS= read -r statement; do
    [[ -z "$statement" || "$statement" == --* ]] && continue
    msibuild "$msi" -q "${statement//@PERMANENT_REGISTRY@/$permanent}"
  done <packaging/windows/fixups.sql
  # Last: a change to the database after it would break the signature.
  bash scripts/windows-sign.sh "$msi" >&2
  echo "$msi"
done
