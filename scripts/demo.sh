#!/usr/bin/env bash
# Builds the library and shows it working against a pad simulated on a pseudo-terminal.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B out/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build out/plain -j "$(nproc)"
# The device check against a pad on a pseudo-terminal, with its timing.
ctest --test-dir out/plain -R 'LinkOnPty' --output-on-failure
out/plain/bench/link_bench
