#!/usr/bin/env bash
# The .NET binding on a machine with the runtime package alone (liborveka-signpad0: the library
# and its SONAME link libOrvekaSignPad.so.0, no unversioned .so): installed with dpkg -i, the
# binding's tests run under mono with the assembly's shipped dllmap (scripts/dotnet-test.sh
# --installed), and without that dllmap the assembly finds no library. Purged at the end. Run as
# root, with no other OrvekaSignPad package installed.
#   tests/packaging/dotnet_runtime_package_test.sh [BUILD_TREE]   (its signpad plays the pads)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
build="${1:-out/plain}"
fail() { echo "FAIL: $*" >&2; exit 1; }
for p in liborveka-signpad0 liborveka-signpad0-gtk liborveka-signpad-dev orveka-signpad-tools; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    fail "$p is installed: this test needs the runtime package alone"
  fi
done
bash tests/packaging/build_debian_packages.sh >/dev/null || fail "building the packages"
runtime=(out/deb/packages/liborveka-signpad0_*.deb)
trap 'dpkg -P liborveka-signpad0 >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive dpkg -i "${runtime[0]}" >/dev/null
libdir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
[[ -e "$libdir/libOrvekaSignPad.so.0" && ! -e "$libdir/libOrvekaSignPad.so" ]] ||
  fail "expected $libdir/libOrvekaSignPad.so.0 and no libOrvekaSignPad.so"

timeout 300 bash scripts/dotnet-test.sh --installed "$build"

# The assembly without its dllmap looks for libOrvekaSignPad.so, which the runtime package does
# not have.
bare="$(mktemp -d)"
trap 'dpkg -P liborveka-signpad0 >/dev/null 2>&1 || true; rm -rf "$bare"' EXIT
cp out/dotnet/Orveka.SignPad.dll out/dotnet/BindingTest.exe "$bare/"
if timeout 60 mono "$bare/BindingTest.exe" 5 "$bare" >"$bare/log" 2>&1; then
  fail "without its dllmap the assembly still found a library"
fi
grep -q 'DllNotFoundException' "$bare/log" || { cat "$bare/log"; fail "no DllNotFoundException"; }
echo "without Orveka.SignPad.dll.config: DllNotFoundException, as before it shipped"
echo ".NET with the runtime package alone: loaded by its SONAME"
