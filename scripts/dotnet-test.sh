#!/usr/bin/env bash
# The .NET binding (bindings/dotnet) under mono against libOrvekaSignPad.so of a build tree and
# simulated pads (signpad sim) on pseudo-terminals: a customer who keys and signs behind port 5,
# one who never acts behind port 6. The assembly is built with mcs (Debian has no msbuild; the
# SDK-style project is for the dotnet SDK) and packed with its .nuspec by Debian's nuget.
# tests/dotnet/BindingTest.cs checks the raw declarations, tests/dotnet/PadTest.cs the OrvekaPad
# class, then the console sample runs.
#   scripts/dotnet-test.sh [--installed] [BUILD_TREE]     (default out/plain)
# --installed: the assembly loads the installed library (the runtime package's
# libOrvekaSignPad.so.0) through the Orveka.SignPad.dll.config it ships, not the build tree's;
# the build tree then only gives the simulated pads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
installed=0
if [[ "${1:-}" == "--installed" ]]; then installed=1; shift; fi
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
if ((installed)); then
  # The assembly's own dllmap, as it ships: the library by its SONAME.
  cp bindings/dotnet/Orveka.SignPad.dll.config "$out/"
else
  # DllImport("OrvekaSignPad") finds the library of the build tree through a dllmap.
  cat >"$out/Orveka.SignPad.dll.config" <<CONFIG
<configuration>
  <dllmap dll="OrvekaSignPad" target="$build/src/libOrvekaSignPad.so"/>
</configuration>
CONFIG
fi

# The NuGet package: the assembly and this build's native library for linux-x64 (a release
# stages the Windows DLLs under native/win-x64 and native/win-x86 beside it). Debian's nuget
# predates netstandard and warns that it does not know the lib/netstandard2.0 folder.
mkdir -p "$out/native/linux-x64/native"
cp "$(readlink -f "$build/src/libOrvekaSignPad.so")" "$out/native/linux-x64/native/libOrvekaSignPad.so"
version="$(sed -n 's/^#define ORVEKA_VERSION_STRING "\(.*\)"$/\1/p' include/OrvekaSignPad.h)"
grep -q "<Version>$version</Version>" bindings/dotnet/OrvekaSignPad.csproj ||
  { echo "bindings/dotnet/OrvekaSignPad.csproj: <Version> is not the header's $version"; exit 1; }
# nuget takes the paths relative to the .nuspec's folder.
nuget pack bindings/dotnet/OrvekaSignPad.nuspec -BasePath bindings/dotnet -NoDefaultExcludes \
  -NonInteractive -OutputDirectory "$out" \
  -Properties "version=$version;assembly=../../out/dotnet/Orveka.SignPad.dll;native=../../out/dotnet/native" \
  >"$out/pack.log" 2>&1 || { cat "$out/pack.log"; exit 1; }
python3 - "$out/Orveka.SignPad.$version.nupkg" <<'LIST'
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
wanted = {"Orveka.SignPad.nuspec", "lib/netstandard2.0/Orveka.SignPad.dll",
          "lib/netstandard2.0/Orveka.SignPad.dll.config",
          "runtimes/linux-x64/native/libOrvekaSignPad.so", "LICENSE", "README.md"}
missing = wanted - names
sys.exit("the package lacks " + ", ".join(sorted(missing)) if missing else 0)
LIST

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

if ((installed)); then
  # Mono says on standard output which file it loaded for DllImport("OrvekaSignPad").
  status=0
  env -u LD_LIBRARY_PATH MONO_LOG_LEVEL=debug MONO_LOG_MASK=dll timeout 120 mono "$out/BindingTest.exe" 5 "$out" \
    >"$out/binding-load.log" || status=$?
  grep -v '^Mono: ' "$out/binding-load.log"
  ((status == 0)) || exit "$status"
  loaded="$(sed -n "s/^Mono: DllImport loaded library '\(.*OrvekaSignPad.*\)'\.$/\1/p" \
    "$out/binding-load.log" | sort -u)"
  # By its SONAME, which the dynamic loader looks up in its cache of the system's folders.
  [[ "$loaded" =~ ^((/usr)?/lib/[^/]+/)?libOrvekaSignPad\.so\.0$ ]] ||
    { echo "loaded '$loaded', not the installed libOrvekaSignPad.so.0"; exit 1; }
  echo "the assembly loaded $loaded"
else
  timeout 120 mono "$out/BindingTest.exe" 5 "$out"
fi
timeout 120 mono "$out/PadTest.exe" 5 6 "$out"
timeout 120 mono "$out/Sample.exe" 5 5000 "$out/sample.bmp"
test "$(stat -c %s "$out/sample.bmp")" -eq 1086
echo "C# binding: all checks passed"
