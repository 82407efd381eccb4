#!/usr/bin/env bash
# The Windows installers under Wine's msiexec: builds this version's MSIs and an earlier
# version's from the same distribution folder, then installs, upgrades and removes them in a
# fresh prefix (tests/win32/msi_under_wine.py).
#   scripts/windows-msi-test.sh [DIST]     (default out/dist/windows, from scripts/windows-dist.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dist="${1:-out/dist/windows}"
work="out/msi-test"
rm -rf "$work" && mkdir -p "$work/earlier" "$work/later"
# The earlier package: the same files under a version below this one.
ORVEKA_MSI_VERSION=0.0.1 bash scripts/windows-msi.sh "$dist" "$work/earlier" >/dev/null
bash scripts/windows-msi.sh "$dist" "$work/later" >/dev/null
timeout 240 /usr/bin/python3 tests/win32/msi_under_wine.py --prefix out/wine-msi \
  --earlier "$work/earlier" --later "$work/later"
