#!/usr/bin/env bash
# Builds the three Debian packages (cmake/Packaging.cmake), installs them on this machine with
# dpkg -i (apt-get -f fetches what they depend on, if anything is missing), runs `signpad demo`
# and a pkg-config client from the installed paths, and purges the packages again. Run as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/out/deb"
packages=(liborveka-signpad0 liborveka-signpad-dev orveka-signpad-tools)
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVEKA_WERROR=ON -DORVEKA_BUILD_TESTS=OFF -DORVEKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B packages >cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack"; }
debs=("$build"/packages/*.deb)
((${#debs[@]} == 3)) || fail "expected three .deb files, got ${#debs[*]}"
for deb in "${debs[@]}"; do
  printf '%s\n' "$(basename "$deb")"
  dpkg-deb -f "$deb" Depends Recommends | sed 's/^/  /'
done

work="$(mktemp -d)"
cleanup() {
  dpkg -P "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
dpkg -i "${debs[@]}" >/dev/null || apt-get install -f -y -qq --no-install-recommends
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || fail "$p is not installed"
done

libdir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
version="$(pkg-config --modversion orveka-signpad)"
[[ -x /usr/bin/signpad && -f "$libdir/libOrvekaSignPadGtk.so" ]] || fail "files missing"
[[ "$(readlink -f "$(ldd /usr/bin/signpad | sed -n 's/^\s*libOrvekaSignPad\.so\.[0-9]* => \(\S*\) .*/\1/p')")" == \
  "$libdir/libOrvekaSignPad.so.$version" ]] || fail "signpad does not load $libdir/libOrvekaSignPad.so.$version"

# A client of the installed development package, and the demo from the installed command.
cc -Wall -Werror -o "$work/version_check" "$root/tests/install/consumer/version_check.c" \
  $(pkg-config --cflags --libs orveka-signpad)
ORVEKA_CONFIG_DIR="$work/settings" "$work/version_check" || fail "the pkg-config client failed"
(cd "$work" && ORVEKA_UI=headless /usr/bin/signpad demo --out signature.bmp >demo.log 2>&1) ||
  { cat "$work/demo.log"; fail "the installed signpad demo failed"; }
[[ "$(stat -c %s "$work/signature.bmp")" -eq 1086 ]] || fail "the demo wrote no 1086-byte BMP"
echo "Debian packages: installed, demo run, purged"
