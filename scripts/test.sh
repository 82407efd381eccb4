#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, the plain build and its tests, the
# examples and the Python package, the README's demo, the Debian packages, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows cross-builds and their tests under
# Wine, and the fuzz targets for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs="$(nproc)"
# Per fuzz target: with a dozen targets the fuzz step stays under four minutes. The long runs are
# scripts/fuzz-long.sh.
fuzz_seconds="${ORVEKA_FUZZ_SECONDS:-15}"
stress_seconds="${ORVEKA_STRESS_SECONDS:-150}"

step() { printf '\n==== %s\n' "$*"; }

step "formatting (clang-format, the settings in .clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

step "plain build and tests"
cmake -S . -B out/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEKA_WERROR=ON >/dev/null
cmake --build out/plain -j "$jobs"
ctest --test-dir out/plain -j "$jobs" -LE fault-matrix --output-on-failure

step "the library alone: no tools and no tests, and CMake never looks for CLI11 or nlohmann-json"
# A disabled package that is still asked for REQUIRED stops the configure step.
cmake -S . -B out/library-only --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
  -DORVEKA_WERROR=ON -DORVEKA_BUILD_TOOLS=OFF -DORVEKA_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON >/dev/null
cmake --build out/library-only -j "$jobs"
test -f out/library-only/src/libOrvekaSignPad.so.0 && test ! -e out/library-only/tools

step "the fault matrix: every export x every phase x every line fault, on pseudo-terminals"
# Its cells mostly wait on the line: twice as many side by side as there are cores.
ctest --test-dir out/plain -j "$((jobs * 2))" -L fault-matrix --output-on-failure

step "examples and the Python package (bindings/python) against the simulated pad"
bash tests/examples/run_examples.sh out/plain
# The package's tests run once, from its wheel in a fresh virtual environment, then mypy.
bash scripts/python-test.sh out/plain

step "the npm package: LICENSE in it, its TypeScript declarations under --strict with ws"
timeout 300 bash scripts/js-package-test.sh

step "the demo page of signpad serve in headless chromium, against the simulated pad"
# Its screenshot stays in out/ (the path is printed).
timeout 300 /usr/bin/python3 tests/web/demo_page_browser.py out/plain/tools/signpad \
  out/bridge-demo.png

step "fleet monitoring: the alert rules (promtool), and Prometheus scraping signpad serve"
timeout 120 bash scripts/fleet-rules-test.sh
timeout 120 /usr/bin/python3 tests/fleet/prometheus_bridge_test.py out/plain/tools/signpad
step "the JavaScript client's connection errors in headless chromium, each from its real cause"
timeout 120 /usr/bin/python3 tests/web/client_errors_browser.py out/plain/tools/signpad

step "clang-tidy (the checks in .clang-tidy) on the library and the tools"
run-clang-tidy -p out/plain -quiet -j "$jobs" -extra-arg=-Wno-unknown-warning-option \
  "$root/(src|tools)/" >out/clang-tidy.log 2>&1 || { grep -E 'error:' out/clang-tidy.log; exit 1; }

step "the README's first command: a signature from the simulated pad"
bash scripts/demo.sh
test "$(stat -c %s out/signature.bmp)" -eq 1086

step "Debian packages: built, installed with dpkg -i, signpad demo from /usr/bin, purged"
bash tests/packaging/debian_packages_test.sh

step "the C# declarations under mono against the library and the simulated pad"
bash scripts/dotnet-test.sh out/plain

step "the C# binding with the runtime Debian package alone: the library by its SONAME"
timeout 300 bash tests/packaging/dotnet_runtime_package_test.sh out/plain

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B out/asan -DCMAKE_BUILD_TYPE=Debug -DORVEKA_SANITIZE=ON -DORVEKA_BUILD_BENCH=OFF \
  -DORVEKA_WERROR=ON >/dev/null
cmake --build out/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir out/asan -j "$jobs" -LE fault-matrix --output-on-failure
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir out/asan -j "$((jobs * 2))" -L fault-matrix --output-on-failure

for arch in i686 x86_64; do
  step "Windows $arch cross-build"
  cmake -S . -B "out/mingw-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVEKA_WERROR=ON >/dev/null
  cmake --build "out/mingw-$arch" -j "$jobs"
done

step "ABI: the library against abi/ (abidiff), its symbols against exports.map, the DLLs against .def"
timeout 300 bash scripts/abi-check.sh out/plain out/mingw-i686 out/mingw-x86_64

# The Windows test programs under Wine, each in a fresh prefix under out/, with the pads behind
# their COM ports played by the script and the dialogs shown on a virtual X server (Xvfb) that it
# starts and stops; time-boxed.
for arch in i686 x86_64; do
  step "Windows $arch tests under Wine"
  timeout 900 python3 tests/win32/run_under_wine.py --timeout 600 --prefix "out/wine-$arch" \
    "out/mingw-$arch/bin/orveka_win_tests.exe"
done

step "Windows stress run under Wine: random pads, cancels and reloads, ${stress_seconds} s per DLL"
bash scripts/wine_stress.sh "$stress_seconds" 2

step "the Windows distribution: its zip unpacked and run, and a C client linked with it under Wine"
bash scripts/windows-dist.sh out/dist/windows
bash scripts/windows-dist-test.sh out/dist/windows
for arch in i686 x86_64; do
  bash scripts/windows-client-test.sh "$arch" out/dist/windows
done

step "Authenticode: the DLLs, both signpad.exe and the MSIs signed with a throw-away certificate"
timeout 300 bash tests/packaging/windows_signatures_test.sh

step "the MSI packages under Wine's msiexec: per user and per machine, upgrade, silent removal"
timeout 300 bash scripts/windows-msi-test.sh out/dist/windows

# signpad.exe as the zip ships it (stripped, the DLL beside it) against pads on pseudo-terminals
# behind its COM ports: the registry settings, a call, SignTest, exit statuses, the bridge (Debian's
# python3 for its python3-websocket client).
version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
for arch in x86 x64; do
  step "signpad.exe $arch from the zip under Wine"
  timeout 600 /usr/bin/python3 tests/win32/signpad_under_wine.py --prefix "out/wine-signpad-$arch" \
    "out/dist-test/unpacked/OrvekaSignPad-$version/$arch/signpad.exe"
done

shopt -s nullglob
targets=(fuzz/*_fuzz.cpp)
if ((${#targets[@]} > 0)); then
  step "fuzz targets, ${fuzz_seconds} s each"
  CC=clang CXX=clang++ cmake -S . -B out/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEKA_FUZZ=ON \
    -DORVEKA_BUILD_TESTS=OFF -DORVEKA_WERROR=ON >/dev/null
  cmake --build out/fuzz -j "$jobs"
  for source in "${targets[@]}"; do
    name="$(basename "$source" .cpp)"
    corpus="out/fuzz/corpus-${name%_fuzz}"
    rm -rf "$corpus" && mkdir -p "$corpus"
    if [[ -d "fuzz/corpus/${name%_fuzz}" ]]; then cp -r "fuzz/corpus/${name%_fuzz}/." "$corpus/"; fi
    "out/fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$corpus"
  done
fi

step "all green"
