#!/usr/bin/env bash
# Builds everything and runs every test, in named steps: the formatting check, the floors, the
# plain build and its tests, the examples and the Python package, the README's demo, the Debian
# packages, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows
# cross-builds and their tests under Wine, and the fuzz targets for a bounded time.
#
#   scripts/test.sh                 every step
#   scripts/test.sh plain wine      the steps named (wine: every wine-* step), and what they need
#   scripts/test.sh --list          the steps, what each needs and does
#
# Independent steps run side by side, each with its log in out/ci/<name>.log (printed when the
# step fails); a table of the steps' times ends the run. The configure lines are the presets in
# CMakePresets.json. A new step is one `step` line below.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export ORVEKA_ROOT="$root"
# shellcheck source=scripts/ci_steps.sh
source scripts/ci_steps.sh

# Everything scales with the cores, so that a 2-core machine runs every check inside the limit:
# the build and test parallelism, the seconds of each fuzz target (as many at once as there are
# cores) and of the Windows stress run. Most steps wait on their lines or on Wine more than they
# compute, so several run at once even on 2 cores.
export jobs="${ORVEKA_JOBS:-$(nproc)}"
export fuzz_seconds="${ORVEKA_FUZZ_SECONDS:-$((jobs >= 15 ? 15 : jobs >= 5 ? jobs : 5))}"
export stress_seconds="${ORVEKA_STRESS_SECONDS:-$((jobs >= 15 ? 150 : jobs * 10 >= 60 ? jobs * 10 : 60))}"
ci_parallel="${ORVEKA_CI_STEPS:-$((jobs >= 12 ? 6 : jobs >= 4 ? 4 : 3))}"
export version="$(sed -n 's/^project(OrvekaSignPad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
ci_step_limit="${ORVEKA_CI_STEP_LIMIT:-3600}"
# On a machine of many cores, the builds that run side by side start no new compiler while the
# machine is loaded beyond its cores and a half (make always keeps one going): six builds of
# -j15 at once would want more memory than such a machine has. On a few cores the waiting steps
# alone would hold every build to one compiler. ORVEKA_MAKE_LOAD=0: no limit.
make_load="${ORVEKA_MAKE_LOAD:-$((jobs >= 8 ? jobs + (jobs + 1) / 2 : 0))}"
if ((make_load > 0)); then export MAKEFLAGS="${MAKEFLAGS:-} -l$make_load"; fi

# The steps start in this order, each as soon as the steps it needs have passed.
#    name             needs                  what it does / what it runs
step format           -                      "formatting (clang-format, the settings in .clang-format)" \
  'git ls-files "*.cpp" "*.h" | xargs clang-format --dry-run --Werror'
step house            -                      "the floors: no upward include, no platform conditional in a portable file" \
  'cmake --preset plain >/dev/null && ctest --test-dir out/plain -L house --no-tests=error --output-on-failure'
step plain            house                  "plain build and tests (the fuzz corpora replayed too)" \
  'cmake --build out/plain -j "$jobs"
   ctest --test-dir out/plain -j "$jobs" -LE "fault-matrix|house" --output-on-failure'
step mingw-i686       -                      "Windows i686 cross-build" \
  'cmake --preset mingw-i686 >/dev/null && cmake --build out/mingw-i686 -j "$jobs"'
step mingw-x86_64     -                      "Windows x86_64 cross-build" \
  'cmake --preset mingw-x86_64 >/dev/null && cmake --build out/mingw-x86_64 -j "$jobs"'
step asan             -                      "tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fault matrix too" \
  'cmake --preset asan >/dev/null
   cmake --build out/asan -j "$jobs"
   export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
   ctest --test-dir out/asan -j "$jobs" -LE "fault-matrix|house" --output-on-failure
   ctest --test-dir out/asan -j "$((jobs * 2 > 8 ? jobs * 2 : 8))" -L fault-matrix --output-on-failure'
# Its cells mostly wait on the line: many side by side on each core (under the sanitizers, where
# each costs several times the CPU, two a core as before: at four a core, on a loaded machine, a
# fault meant for one phase of a cell's exchange was seen landing in another).
step fault-matrix     plain                  "the fault matrix: every export x every phase x every line fault, on pseudo-terminals" \
  'ctest --test-dir out/plain -j "$((jobs * 4 > 16 ? jobs * 4 : 16))" -L fault-matrix --output-on-failure'
# The Windows test programs under Wine, each in a fresh prefix under out/, with the pads behind
# their COM ports played by the script and the dialogs shown on a virtual X server (Xvfb) that it
# starts and stops; time-boxed.
step wine-i686        mingw-i686             "Windows i686 tests under Wine" \
  'timeout 900 python3 tests/win32/run_under_wine.py --timeout 600 --prefix out/wine-i686 out/mingw-i686/bin/orveka_win_tests.exe'
step wine-x86_64      mingw-x86_64           "Windows x86_64 tests under Wine" \
  'timeout 900 python3 tests/win32/run_under_wine.py --timeout 600 --prefix out/wine-x86_64 out/mingw-x86_64/bin/orveka_win_tests.exe'
# The bridge's autostart on Windows: install, the hidden launcher, a killed bridge started again,
# removal, the session's end and the next logon (a ctest of each cross-build, about 25 s).
step wine-autostart-i686   mingw-i686       "the bridge's autostart under Wine (x86): hidden, restarted, removed" \
  'timeout 300 ctest --test-dir out/mingw-i686 -R "^wine\.autostart$" --output-on-failure'
step wine-autostart-x86_64 mingw-x86_64     "the bridge's autostart under Wine (x64): hidden, restarted, removed" \
  'timeout 300 ctest --test-dir out/mingw-x86_64 -R "^wine\.autostart$" --output-on-failure'
step wine-stress      mingw-i686,mingw-x86_64 "Windows stress run under Wine: random pads, cancels and reloads, ${stress_seconds} s per DLL" \
  'bash scripts/wine_stress.sh "$stress_seconds" 2'
step windows-dist     mingw-i686,mingw-x86_64 "the Windows distribution: its zip unpacked and run, and a C client linked with it under Wine" \
  'bash scripts/windows-dist.sh out/dist/windows
   bash scripts/windows-dist-test.sh out/dist/windows
   for arch in i686 x86_64; do bash scripts/windows-client-test.sh "$arch" out/dist/windows; done'
# signpad.exe as the zip ships it (stripped, the DLL beside it) against pads on pseudo-terminals
# behind its COM ports: the registry settings, a call, SignTest, exit statuses, the bridge (Debian's
# python3 for its python3-websocket client).
step signpad-wine-x86 windows-dist           "signpad.exe x86 from the zip under Wine" \
  'timeout 600 /usr/bin/python3 tests/win32/signpad_under_wine.py --prefix out/wine-signpad-x86 "out/dist-test/unpacked/OrvekaSignPad-$version/x86/signpad.exe"'
step signpad-wine-x64 windows-dist           "signpad.exe x64 from the zip under Wine" \
  'timeout 600 /usr/bin/python3 tests/win32/signpad_under_wine.py --prefix out/wine-signpad-x64 "out/dist-test/unpacked/OrvekaSignPad-$version/x64/signpad.exe"'
step fuzz             -                      "fuzz targets, ${fuzz_seconds} s each, ${jobs} at once" \
  'bash scripts/fuzz-ci.sh "$fuzz_seconds" "$jobs"'
step abi              plain,mingw-i686,mingw-x86_64 "ABI: the library against abi/ (abidiff), its symbols against exports.map, the DLLs against .def" \
  'timeout 300 bash scripts/abi-check.sh out/plain out/mingw-i686 out/mingw-x86_64'
step authenticode     windows-dist           "Authenticode: the DLLs, signpad.exe, signpad-bridge.exe and the MSIs signed with a throw-away certificate" \
  'timeout 300 bash tests/packaging/windows_signatures_test.sh'
step msi              authenticode           "the MSI packages under Wine's msiexec: per user and per machine, upgrade, silent removal" \
  'timeout 300 bash scripts/windows-msi-test.sh out/dist/windows'
step library-only     -                      "the library alone: no tools and no tests, and CMake never looks for CLI11 or nlohmann-json" \
  'cmake --preset library-only >/dev/null
   cmake --build out/library-only -j "$jobs"
   test -f out/library-only/src/libOrvekaSignPad.so.0 && test ! -e out/library-only/tools'
step examples         plain                  "examples and the Python package (bindings/python) against the simulated pad" \
  'bash tests/examples/run_examples.sh out/plain
   bash scripts/python-test.sh out/plain'
# Its screenshot stays in out/ (the path is printed).
step browser          plain                  "the demo page of signpad serve in headless chromium, against the simulated pad" \
  'timeout 300 /usr/bin/python3 tests/web/demo_page_browser.py out/plain/tools/signpad out/bridge-demo.png'
step npm-package      -                      "the npm package: LICENSE in it, its TypeScript declarations under --strict with ws" \
  'timeout 300 bash scripts/js-package-test.sh'
step fleet            plain                  "fleet monitoring: the alert rules (promtool), and Prometheus scraping signpad serve" \
  'timeout 120 bash scripts/fleet-rules-test.sh
   timeout 120 /usr/bin/python3 tests/fleet/prometheus_bridge_test.py out/plain/tools/signpad'
step client-errors    plain                  "the JavaScript client's connection errors in headless chromium, each from its real cause" \
  'timeout 120 /usr/bin/python3 tests/web/client_errors_browser.py out/plain/tools/signpad'
step shared-host-browser plain                "a shared host in headless chromium: user B's page at user A's bridge is pointed to B's own" \
  'timeout 120 /usr/bin/python3 tests/web/shared_host_browser.py out/plain/tools/signpad'
step dotnet           plain                  "the C# declarations under mono against the library and the simulated pad" \
  'bash scripts/dotnet-test.sh out/plain'
step tidy             plain                  "clang-tidy (the checks in .clang-tidy) on the library and the tools" \
  'run-clang-tidy -p out/plain -quiet -j "$jobs" -extra-arg=-Wno-unknown-warning-option "$ORVEKA_ROOT/(src|tools)/" >out/clang-tidy.log 2>&1 || { grep -E "error:" out/clang-tidy.log; exit 1; }'
step demo             -                      "the README's first command: a signature from the simulated pad" \
  'bash scripts/demo.sh && test "$(stat -c %s out/signature.bmp)" -eq 1086'
# It installs the packages on this machine and purges them again: after the steps that load the
# library from out/plain, so that none of them meets the installed one.
step debian           examples,browser,dotnet,client-errors,fleet,shared-host-browser "Debian packages: built, installed with dpkg -i, signpad demo from /usr/bin, purged" \
  'bash tests/packaging/debian_packages_test.sh'
# It installs the runtime package alone: after the Debian step, which purges what it installed.
step dotnet-runtime   debian                 "the C# binding with the runtime Debian package alone: the library by its SONAME" \
  'timeout 300 bash tests/packaging/dotnet_runtime_package_test.sh out/plain'

if [[ "${1:-}" != --list ]]; then
  deps_start="$SECONDS"
  bash scripts/install-deps.sh
  printf 'packages (scripts/install-deps.sh): %s\n' "$(ci_clock $((SECONDS - deps_start)))"
fi
run_steps "$@"
