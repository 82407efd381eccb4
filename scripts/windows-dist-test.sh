#!/usr/bin/env bash
# Checks the zip that scripts/windows-dist.sh made as an integrator gets it: unpacked into an
# empty folder, each architecture's signpad.exe runs in a fresh Wine prefix and loads the DLL
# beside it (--version), the DLLs carry no DWARF sections, and their separate debug files give
# the debugger the library's symbols, read directly and through the DLL's debug link.
#   scripts/windows-dist-test.sh [DIST]     (default out/dist/windows; the zip beside it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dist="${1:-out/dist/windows}"
version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
zip="$(dirname "$dist")/OrvekaSignPad-$version-windows.zip"
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f "$zip" ]] || fail "no $zip"

work="$root/out/dist-test"
rm -rf "$work" && mkdir -p "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
folder="$work/unpacked/OrvekaSignPad-$version"
for f in LICENSE.txt README-windows.md include/OrvekaSignPad.h; do
  [[ -f "$folder/$f" ]] || fail "the zip has no $f"
done

export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 300 wineboot -i >/dev/null 2>&1
timeout 120 wineserver -w
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
for arch in x86 x64; do
  case "$arch" in
    x86) objdump=i686-w64-mingw32-objdump ;;
    x64) objdump=x86_64-w64-mingw32-objdump ;;
  esac
  for f in OrvekaSignPad.dll OrvekaSignPad.dll.debug OrvekaSignPad.dll.a OrvekaSignPad.lib \
    OrvekaSignPad.def signpad.exe signpad-bridge.exe; do
    [[ -f "$folder/$arch/$f" ]] || fail "the zip has no $arch/$f"
  done
  # From its own folder, as a technician runs it: the DLL is found beside it.
  said="$(cd "$folder/$arch" && timeout 120 wine signpad.exe --version | tr -d '\r')"
  [[ "$said" == "signpad $version" ]] || fail "$arch/signpad.exe --version said '$said'"
  for program in OrvekaSignPad.dll signpad.exe signpad-bridge.exe; do
    sections="$("$objdump" -h "$folder/$arch/$program")"
    if grep -q '\.debug_' <<<"$sections"; then fail "$arch/$program carries .debug_* sections"; fi
  done
  grep -q '\.gnu_debuglink' <<<"$("$objdump" -h "$folder/$arch/OrvekaSignPad.dll")" ||
    fail "$arch/OrvekaSignPad.dll has no debug link"
  # Symbols with their source files: from the debug file, and from the stripped DLL beside it (on
  # x86 with the __stdcall size, orveka_version@0).
  for file in OrvekaSignPad.dll.debug OrvekaSignPad.dll; do
    gdb -nx -batch -ex 'info functions orveka_version' "$folder/$arch/$file" >"$work/gdb.log" 2>&1
    grep -q 'File .*src/api/exports.cpp:' "$work/gdb.log" &&
      grep -Eq 'orveka_version(@0)?\(' "$work/gdb.log" ||
      { cat "$work/gdb.log"; fail "gdb finds no orveka_version in $arch/$file"; }
  done
  echo "$arch: signpad.exe --version, a DLL without DWARF, symbols from its debug file: ok"
done
echo "the zip: $(basename "$zip"), $(unzip -Z1 "$zip" | grep -vc /$) files"
