#!/usr/bin/env bash
# The library's ABI against every released baseline in abi/, and the export lists against their
# sources of truth:
# - the Linux library (abidw of its exported interfaces, from its debug information and the
#   public header) against each abi/libOrvekaSignPad-<version>.abi with abidiff: a removed or
#   re-versioned symbol, a changed function or a changed public type (OrvekaEvent, ...) fails;
#   a new export passes;
# - the .so's exported symbols and their version nodes: exactly those of src/api/exports.map;
# - each DLL's export table: exactly the names of its .def, which are the names of exports.map.
#   scripts/abi-check.sh [BUILD] [MINGW...]   (default out/plain and out/mingw-i686, out/mingw-x86_64)
#   scripts/abi-check.sh --baseline [BUILD]   writes abi/libOrvekaSignPad-<version>.abi (a release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
fail() { echo "FAIL: $*" >&2; exit 1; }
write_baseline=0
if [[ "${1:-}" == "--baseline" ]]; then write_baseline=1; shift; fi
build="${1:-out/plain}"
shift || true
mingw=("$@")
((${#mingw[@]})) || mingw=(out/mingw-i686 out/mingw-x86_64)
library="$build/src/libOrvekaSignPad.so.0"
[[ -f "$library" ]] || fail "no $library (build it first)"
# The sources the build was made from: their header marks the public types, their map and .def
# name the exports.
source="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
[[ -d "$source/include" ]] || fail "no source folder in $build/CMakeCache.txt"
version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"

# The ABI as abidw sees it: the exported functions and every type they reach, with the header's
# folder marking the public types; no paths of this checkout in it.
describe() {
  timeout 120 abidw --exported-interfaces-only --headers-dir "$source/include" --drop-private-types \
    --drop-undefined-syms --no-corpus-path --no-comp-dir-path --no-show-locs \
    --type-id-style hash --out-file "$2" "$1"
  sed -i "s|path='$source/|path='|g" "$2"
}

if ((write_baseline)); then
  describe "$library" "abi/libOrvekaSignPad-$version.abi"
  echo "abi/libOrvekaSignPad-$version.abi written"
  exit 0
fi

mkdir -p out/abi
describe "$library" out/abi/current.abi
shopt -s nullglob
baselines=(abi/libOrvekaSignPad-*.abi)
((${#baselines[@]})) || fail "no baseline in abi/"
for baseline in "${baselines[@]}"; do
  # Exit status 0 only with no change but additions (abidiff: 4 a change, 8 an incompatible one).
  if ! timeout 120 abidiff --no-added-syms "$baseline" out/abi/current.abi >out/abi/report.txt; then
    cat out/abi/report.txt
    fail "$library is not compatible with $(basename "$baseline")"
  fi
  echo "ABI: $library keeps everything of $(basename "$baseline" .abi)"
done

# The names and nodes of the map, as "name@node" lines.
map_symbols() {
  awk '/^[A-Z0-9_.]+ *\{/ { node = $1 } /local:/ { node = "" }
       node != "" && !/global:|^[A-Z0-9_.]+ *\{|^}/ {
         gsub(/\/\*.*\*\//, ""); n = split($0, names, /[;[:space:]]+/)
         for (i = 1; i <= n; i++) if (names[i] != "") print names[i] "@" node }' "$source/src/api/exports.map" |
    sort
}
map_symbols >out/abi/map.txt
readelf --dyn-syms -W "$library" |
  awk '$5 == "GLOBAL" && $7 != "UND" && $8 ~ /@/ && $8 !~ /@@?ORVEKA_[0-9.]+$/ { print "unversioned " $8 }
       $5 == "GLOBAL" && $7 != "UND" && $8 ~ /@@?ORVEKA_/ { sub(/@@?/, "@", $8); print $8 }' |
  sort >out/abi/so.txt
if ! diff -u out/abi/map.txt out/abi/so.txt; then
  fail "the library's exported symbols are not those of src/api/exports.map (- map, + library)"
fi
echo "exports: $(wc -l <out/abi/so.txt) symbols of $library, each in its node of exports.map"

def_names() { awk '/^EXPORTS/ { on = 1; next } on && NF { sub(/@[0-9]+$/, "", $1); print $1 }' "$1" | sort; }
def_names "$source/src/api/OrvekaSignPad.def" >out/abi/def.txt
sed 's/@.*//' out/abi/map.txt | sort >out/abi/map-names.txt
diff -u out/abi/map-names.txt out/abi/def.txt ||
  fail "src/api/OrvekaSignPad.def does not name the exports of src/api/exports.map (- map, + def)"
for folder in "${mingw[@]}"; do
  dll="$folder/bin/OrvekaSignPad.dll"
  [[ -f "$dll" ]] || fail "no $dll (cross-build it first)"
  def="$source/src/api/OrvekaSignPad.def"
  [[ -f "$folder/bin/OrvekaSignPad-x86.def" ]] && def="$folder/bin/OrvekaSignPad-x86.def"
  def_names "$def" >out/abi/dll-def.txt
  objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    awk '/^\t\[/ { print $NF }' | sort >out/abi/dll.txt
  diff -u out/abi/dll-def.txt out/abi/dll.txt ||
    fail "$dll exports other names than $def (- def, + DLL)"
  echo "exports: $(wc -l <out/abi/dll.txt) names of $dll, exactly those of $(basename "$def")"
done
