#!/usr/bin/env bash
# Builds the library and the signpad command, then captures a signature from the built-in
# simulated pad: no pad and no configuration needed. Extra arguments go to `signpad demo`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B out/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build out/plain -j "$(nproc)"
out/plain/tools/signpad demo --out out/signature.bmp "$@"
