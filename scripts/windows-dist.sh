#!/usr/bin/env bash
# Builds the Windows distribution folder in one go: cross-builds the x86 and x64 DLLs (mingw-w64)
# and gathers what a POS integrator needs into out/dist/windows/ (layout in README.md).
#   scripts/windows-dist.sh [DEST]     (default out/dist/windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dest="${1:-out/dist/windows}"
jobs="$(nproc)"

rm -rf "$dest"
mkdir -p "$dest/include" "$dest/dotnet/sample"
cp include/OrvekaSignPad.h "$dest/include/"
cp bindings/dotnet/OrvekaSignPad.cs "$dest/dotnet/"
cp bindings/dotnet/sample/Sample.cs "$dest/dotnet/sample/"
cp docs/README-windows.md "$dest/"

for arch in i686 x86_64; do
  build="out/mingw-$arch"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  # A DLL linked before the decorated .def existed is linked again, which makes it.
  if [[ $arch == i686 && ! -f "$build/bin/OrvekaSignPad-x86.def" ]]; then
    rm -f "$build/bin/OrvekaSignPad.dll"
  fi
  cmake --build "$build" -j "$jobs" --target OrvekaSignPad >/dev/null
  case "$arch" in
    i686) folder="$dest/x86" machine=i386 def="$build/bin/OrvekaSignPad-x86.def" ;;
    x86_64) folder="$dest/x64" machine=i386:x86-64 def=src/api/OrvekaSignPad.def ;;
  esac
  mkdir -p "$folder"
  cp "$build/bin/OrvekaSignPad.dll" "$build/src/OrvekaSignPad.dll.a" "$folder/"
  cp "$def" "$folder/OrvekaSignPad.def"
  # The import library in the format of MSVC's linker, from the same .def (on x86 the decorated
  # one: --kill-at maps each keypad_call@12 to the plain export).
  llvm-dlltool -m "$machine" -d "$folder/OrvekaSignPad.def" -D OrvekaSignPad.dll \
    -l "$folder/OrvekaSignPad.lib" $([[ $arch == i686 ]] && echo -k)
  # The command-line tool, where the build makes one.
  if [[ -f "$build/bin/signpad.exe" ]]; then cp "$build/bin/signpad.exe" "$folder/"; fi
done

echo "Windows distribution in $dest:"
(cd "$dest" && find . -type f | sort | sed 's/^\.\//  /')
