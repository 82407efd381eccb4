#!/usr/bin/env bash
# Builds the four Debian packages (cmake/Packaging.cmake) into out/deb/packages/, in the build
# folder out/deb (Release, prefix /usr), for the tests that install them.
#   tests/packaging/build_debian_packages.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/out/deb"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVEKA_WERROR=ON -DORVEKA_BUILD_TESTS=OFF -DORVEKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B packages >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
