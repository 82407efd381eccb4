#!/usr/bin/env bash
# Proves the Windows distribution links: a C client (tests/win32/client/link_client.c) compiled
# against the shipped header and linked with the shipped import libraries (the .dll.a through
# -lOrvekaSignPad, and the .lib), run under Wine beside the shipped DLL; and the DLL's export
# table holds exactly the names of src/api/OrvekaSignPad.def, undecorated.
#   scripts/windows-client-test.sh i686|x86_64 [DIST]     (default out/dist/windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
arch="$1"
dist="${2:-out/dist/windows}"
case "$arch" in
  i686) folder="$dist/x86" ;;
  x86_64) folder="$dist/x64" ;;
  *) echo "usage: $0 i686|x86_64 [DIST]" >&2; exit 2 ;;
esac
cc="$arch-w64-mingw32-gcc"
objdump="$arch-w64-mingw32-objdump"
out="out/client-$arch"
rm -rf "$out" && mkdir -p "$out"

# The names in a PE file's export table, one a line.
exported() { "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  awk '/^[[:space:]]*\[ *[0-9]+\]/ {print $NF}' | sort; }
# The names a program imports from OrvekaSignPad.dll.
imported() { "$objdump" -p "$1" | sed -n '/DLL Name: OrvekaSignPad.dll/,/^$/p' |
  awk 'NR > 2 && NF >= 3 {print $NF}' | sort; }

diff <(exported "$folder/OrvekaSignPad.dll") \
  <(grep -E '^  [A-Za-z_]' src/api/OrvekaSignPad.def | awk '{print $1}' | sort) ||
  { echo "the export table differs from OrvekaSignPad.def" >&2; exit 1; }

flags=(-std=c11 -Wall -Wextra -Wpedantic -Werror -I"$dist/include")
"$cc" "${flags[@]}" tests/win32/client/link_client.c -L"$folder" -lOrvekaSignPad \
  -o "$out/link_client.exe"
"$cc" "${flags[@]}" tests/win32/client/link_client.c "$folder/OrvekaSignPad.lib" \
  -o "$out/link_client_lib.exe"
cp "$folder/OrvekaSignPad.dll" "$out/"
for program in link_client link_client_lib; do
  names="$(imported "$out/$program.exe")"
  [[ -n "$names" && "$names" != *@* ]] ||
    { echo "$program.exe imports [$names]: not the plain export names" >&2; exit 1; }
done

keep=()
for program in link_client link_client_lib; do
  echo "-- $program.exe ($arch) under Wine"
  timeout 400 python3 tests/win32/run_under_wine.py --no-display --timeout 300 "${keep[@]}" \
    --prefix "out/wine-client-$arch" "$out/$program.exe"
  keep=(--keep-prefix)
done
