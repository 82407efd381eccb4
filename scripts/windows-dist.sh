#!/usr/bin/env bash
# Builds the Windows distribution folder in one go: cross-builds the x86 and x64 DLLs,
# signpad.exe and its bridge launcher signpad-bridge.exe (mingw-w64), gathers what a POS integrator needs into out/dist/windows/ (layout in
# its README-windows.md), zips the folder as OrvekaSignPad-<version>-windows.zip beside it, and
# makes the installers OrvekaSignPad-<version>-x86.msi and -x64.msi beside the zip.
# The DLLs ship stripped, their debug information in OrvekaSignPad.dll.debug beside each (found
# by the debugger through the DLL's .gnu_debuglink). With ORVEKA_SIGN_PKCS12 (and its password) in
# the environment, the DLLs, both signpad.exe and signpad-bridge.exe and the installers are signed (scripts/windows-sign.sh).
#   scripts/windows-dist.sh [DEST]     (default out/dist/windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dest="${1:-out/dist/windows}"
jobs="$(nproc)"

rm -rf "$dest"
mkdir -p "$dest/include" "$dest/dotnet/sample"
cp include/OrvekaSignPad.h "$dest/include/"
cp bindings/dotnet/*.cs bindings/dotnet/OrvekaSignPad.csproj bindings/dotnet/OrvekaSignPad.nuspec \
  bindings/dotnet/README.md "$dest/dotnet/"
cp bindings/dotnet/sample/Sample.cs "$dest/dotnet/sample/"
cp docs/README-windows.md "$dest/"
cp LICENSE "$dest/LICENSE.txt"
version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[[ -n "$version" ]] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }

for arch in i686 x86_64; do
  build="out/mingw-$arch"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVEKA_WERROR=ON >/dev/null
  # A DLL linked before the decorated .def existed is linked again, which makes it.
  if [[ $arch == i686 && ! -f "$build/bin/OrvekaSignPad-x86.def" ]]; then
    rm -f "$build/bin/OrvekaSignPad.dll"
  fi
  cmake --build "$build" -j "$jobs" --target OrvekaSignPad signpad signpad-bridge >/dev/null
  case "$arch" in
    i686) folder="$dest/x86" machine=i386 def="$build/bin/OrvekaSignPad-x86.def" ;;
    x86_64) folder="$dest/x64" machine=i386:x86-64 def=src/api/OrvekaSignPad.def ;;
  esac
  mkdir -p "$folder"
  cp "$build/src/OrvekaSignPad.dll.a" "$folder/"
  objcopy="$arch-w64-mingw32-objcopy"
  "$objcopy" --only-keep-debug "$build/bin/OrvekaSignPad.dll" "$folder/OrvekaSignPad.dll.debug"
  # The debug link names the file without a folder: the debugger looks beside the DLL.
  (cd "$folder" && "$objcopy" --strip-debug --add-gnu-debuglink=OrvekaSignPad.dll.debug \
    "$root/$build/bin/OrvekaSignPad.dll" OrvekaSignPad.dll)
  # The tool ships without its debug information: its own crash is not an integrator's.
  for program in signpad.exe signpad-bridge.exe; do
    "$objcopy" --strip-debug "$build/bin/$program" "$folder/$program"
  done
  # Signed when a certificate is given (scripts/windows-sign.sh): after stripping, which would
  # break the signature.
  bash scripts/windows-sign.sh "$folder/OrvekaSignPad.dll" "$folder/signpad.exe" \
    "$folder/signpad-bridge.exe"
  cp "$def" "$folder/OrvekaSignPad.def"
  # The import library in the format of MSVC's linker, from the same .def (on x86 the decorated
  # one: --kill-at maps each keypad_call@12 to the plain export).
  llvm-dlltool -m "$machine" -d "$folder/OrvekaSignPad.def" -D OrvekaSignPad.dll \
    -l "$folder/OrvekaSignPad.lib" $([[ $arch == i686 ]] && echo -k)
done

# One zip of the folder, its files under OrvekaSignPad-<version>/.
name="OrvekaSignPad-$version-windows"
zip="$(cd "$(dirname "$dest")" && pwd)/$name.zip"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
cp -r "$dest" "$staging/OrvekaSignPad-$version"
rm -f "$zip"
(cd "$staging" && zip -q -r -X "$zip" "OrvekaSignPad-$version")

echo "Windows distribution in $dest, zipped as $zip:"
(cd "$dest" && find . -type f | sort | sed 's/^\.\//  /')
echo "and installed by:"
bash scripts/windows-msi.sh "$dest" "$(dirname "$zip")" | sed 's/^/  /'
