#!/usr/bin/env bash
# The C# declarations (bindings/dotnet) under mono against libOrvekaSignPad.so of a build tree
# and a simulated pad (signpad sim) on a pseudo-terminal behind port 5: tests/dotnet/BindingTest.cs
# checks keypad_call and sign_call, then the console sample runs the same two calls.
#   scripts/dotnet-test.sh [BUILD_TREE]     (default out/plain)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$(cd "${1:-out/plain}" && pwd)"
out="$root/out/dotnet"
rm -rf "$out" && mkdir -p "$out"

mcs -warnaserror -out:"$out/BindingTest.exe" bindings/dotnet/OrvekaSignPad.cs \
  tests/dotnet/BindingTest.cs
mcs -warnaserror -out:"$out/Sample.exe" bindings/dotnet/OrvekaSignPad.cs \
  bindings/dotnet/sample/Sample.cs
# DllImport("OrvekaSignPad") finds the library of the build tree through a dllmap.
for program in BindingTest Sample; do
  cat >"$out/$program.exe.config" <<CONFIG
<configuration>
  <dllmap dll="OrvekaSignPad" target="$build/src/libOrvekaSignPad.so"/>
</configuration>
CONFIG
done

# A settings folder of its own with test keys (stand-ins, never the library's), no window.
export ORVEKA_CONFIG_DIR="$out/settings" ORVEKA_UI=headless
unset DISPLAY WAYLAND_DISPLAY
signpad="$build/tools/signpad"
printf '1F2E3D4C5B6A7988' | "$signpad" config set sign-key - >/dev/null
printf 'A1B2C3D4E5F60718' | "$signpad" config set master-key - >/dev/null

"$signpad" sim --model PDX-5020 --write-setting COM5 >"$out/sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -s "$ORVEKA_CONFIG_DIR/Software/ORVEKA/COM5" ]] && break
  sleep 0.1
done
[[ -s "$ORVEKA_CONFIG_DIR/Software/ORVEKA/COM5" ]] || { cat "$out/sim.log"; exit 1; }

timeout 120 mono "$out/BindingTest.exe" 5 "$out"
timeout 120 mono "$out/Sample.exe" 5 5000 "$out/sample.bmp"
test "$(stat -c %s "$out/sample.bmp")" -eq 1086
echo "C# declarations: all checks passed"
