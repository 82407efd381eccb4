#!/usr/bin/env bash
# Builds the library and the signpad command (no tests, no benchmarks, no bridge server), then
# captures a signature from the built-in simulated pad: no pad and no configuration needed. With
# a display set, the GTK window module and a Korean font are installed and built too, and the
# signature window shows. Extra arguments go to `signpad demo`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
sections=(demo)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then sections+=(display); fi
bash scripts/install-deps.sh "${sections[@]}"
# The demo preset (CMakePresets.json) leaves out signpad serve's server, whose Boost.Beast code
# alone would take longer to compile than everything else the demo needs.
cmake --preset demo >/dev/null
cmake --build out/demo -j "$(nproc)" --target signpad
out/demo/tools/signpad demo --out out/signature.bmp "$@"
