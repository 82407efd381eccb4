#!/usr/bin/env bash
# The .NET binding (bindings/dotnet) under mono against libOrvekaSignPad.so of a build tree and
# simulated pads (signpad sim) on pseudo-terminals: a customer who keys and signs behind port 5,
# one who never acts behind port 6. The assembly is built with mcs (Debian has no msbuild; the
# SDK-style project is for the dotnet SDK) and packed with its .nuspec when nuget is there.
# tests/dotnet/BindingTest.cs checks the raw declarations, tests/dotnet/PadTest.cs the OrvekaPad
# class, then the console sample runs.
#   scripts/dotnet-test.sh [BUILD_TREE]     (default out/plain)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$(cd "${1:-out/plain}" && pwd)"
out="$root/out/dotnet"
rm -rf "$out" && mkdir -p "$out"

# The sources of the assembly are those the project file takes: every .cs beside it.
mapfile -t sources < <(find bindings/dotnet -maxdepth 1 -name '*.cs' | sort)
mcs -warnaserror -langversion:7.2 -target:library \
  -out:"$out/Orveka.SignPad.dll" "${sources[@]}"
for program in BindingTest PadTest; do
  mcs -warnaserror -r:"$out/Orveka.SignPad.dll" -out:"$out/$program.exe" \
    "tests/dotnet/$program.cs"
done
mcs -warnaserror -r:"$out/Orveka.SignPad.dll" -out:"$out/Sample.exe" \
  bindings/dotnet/sample/Sample.cs
# DllImport("OrvekaSignPad") finds the library of the build tree through a dllmap.
cat >"$out/Orveka.SignPad.dll.config" <<CONFIG
<configuration>
  <dllmap dll="OrvekaSignPad" target="$build/src/libOrvekaSignPad.so"/>
</configuration>
CONFIG

# A settings folder of its own with test keys (stand-ins, never the library's), no window.
export ORVEKA_CONFIG_DIR="$out/settings" ORVEKA_UI=headless
unset DISPLAY WAYLAND_DISPLAY
signpad="$build/tools/signpad"
printf '1F2E3D4C5B6A7988' | "$signpad" config set sign-key - >/dev/null
printf 'A1B2C3D4E5F60718' | "$signpad" config set master-key - >/dev/null

"$signpad" sim --model PDX-5020 --write-setting COM5 >"$out/sim.log" 2>&1 &
sim=$!
"$signpad" sim --model PDX-5020 --idle-customer --write-setting COM6 >"$out/idle-sim.log" 2>&1 &
idle=$!
trap 'kill "$sim" "$idle" 2>/dev/null; wait "$sim" "$idle" 2>/dev/null || true' EXIT
for setting in COM5 COM6; do
  for _ in $(seq 100); do
    [[ -s "$ORVEKA_CONFIG_DIR/Software/ORVEKA/$setting" ]] && break
    sleep 0.1
  done
  [[ -s "$ORVEKA_CONFIG_DIR/Software/ORVEKA/$setting" ]] ||
    { cat "$out/sim.log" "$out/idle-sim.log"; exit 1; }
done

timeout 120 mono "$out/BindingTest.exe" 5 "$out"
timeout 120 mono "$out/PadTest.exe" 5 6 "$out"
timeout 120 mono "$out/Sample.exe" 5 5000 "$out/sample.bmp"
test "$(stat -c %s "$out/sample.bmp")" -eq 1086
echo "C# binding: all checks passed"
