#!/usr/bin/env bash
# Installs a build tree into a temporary prefix, checks what went where, then builds a small C
# client against the installed files twice (pkg-config; a CMake project with find_package) and
# runs it, and the installed signpad: none of them may reach back into the build tree.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }
# The file the loader takes libOrvekaSignPad.so.0 from for a program, all links resolved.
library_of() {
  readlink -f "$(ldd "$1" | sed -n 's/^\s*libOrvekaSignPad\.so\.[0-9]* => \(\S*\) .*/\1/p')"
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir="$(sed -n 's/^libdir=\${prefix}\///p' "$prefix"/lib*/pkgconfig/orveka-signpad.pc)"
[[ -n "$libdir" ]] || fail "no orveka-signpad.pc with a libdir"
# The project's version, as the .pc file says it; the SONAME carries its major number.
version="$(sed -n 's/^Version: //p' "$prefix/$libdir/pkgconfig/orveka-signpad.pc")"
major="${version%%.*}"
for f in "$libdir/libOrvekaSignPad.so.$version" include/OrvekaSignPad.h bin/signpad \
  "$libdir/pkgconfig/orveka-signpad.pc" "$libdir/cmake/OrvekaSignPad/OrvekaSignPadConfig.cmake" \
  "$libdir/cmake/OrvekaSignPad/OrvekaSignPadConfigVersion.cmake"; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
[[ "$(readlink "$prefix/$libdir/libOrvekaSignPad.so.$major")" == libOrvekaSignPad.so.$version ]] ||
  fail "libOrvekaSignPad.so.$major is no link to libOrvekaSignPad.so.$version"
[[ "$(readlink "$prefix/$libdir/libOrvekaSignPad.so")" == "libOrvekaSignPad.so.$major" ]] ||
  fail "libOrvekaSignPad.so is no link to libOrvekaSignPad.so.$major"
if [[ -f "$build/src/libOrvekaSignPadGtk.so" ]]; then
  [[ -f "$prefix/$libdir/orveka-signpad/libOrvekaSignPadGtk.so" ]] ||
    fail "the GTK module is not in orveka-signpad/ under the library's folder"
fi

# No model stored: the client's keypad_call must refuse with ORVEKA_NOT_CONFIGURED.
export ORVEKA_CONFIG_DIR="$work/settings"
unset LD_LIBRARY_PATH

PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --exact-version "$version" orveka-signpad ||
  fail "pkg-config does not find orveka-signpad $version"
# shellcheck disable=SC2046
cc -Wall -Werror -o "$work/with_pkg_config" "$here/consumer/version_check.c" \
  $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs orveka-signpad)
LD_LIBRARY_PATH="$prefix/$libdir" "$work/with_pkg_config" || fail "the pkg-config client failed"

cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >"$work/consumer.log" ||
  { cat "$work/consumer.log"; fail "find_package(OrvekaSignPad) failed"; }
cmake --build "$work/consumer" >>"$work/consumer.log" || { cat "$work/consumer.log"; fail "build"; }
"$work/consumer/version_check" || fail "the find_package client failed"
[[ "$(library_of "$work/consumer/version_check")" == "$prefix/$libdir/libOrvekaSignPad.so.$version" ]] ||
  fail "the find_package client does not load the installed library"

# The installed signpad finds the installed library by itself.
[[ "$(library_of "$prefix/bin/signpad")" == "$prefix/$libdir/libOrvekaSignPad.so.$version" ]] ||
  fail "signpad does not load the installed library"
# (Its demo runs from the Debian packages' test: here it would race the demo tests for /tmp.)
[[ "$("$prefix/bin/signpad" --version)" == "signpad $version" ]] || fail "signpad --version"
echo "installed, built with pkg-config and find_package, ran: ok"
