#!/usr/bin/env bash
# Builds the four Debian packages (cmake/Packaging.cmake), checks them with lintian (no errors,
# and only the warnings that docs/packaging.md explains) and that the library alone pulls in no
# GTK, installs them on this machine with dpkg -i (apt-get -f fetches what they depend on, if
# anything is missing), runs `signpad demo` and a pkg-config client from the installed paths,
# checks that the library finds its window module in its own folder, and purges the packages
# again. Also: cpack in a build for another prefix stops with one line. Run as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/out/deb"
packages=(liborveka-signpad0 liborveka-signpad0-gtk liborveka-signpad-dev orveka-signpad-tools)
# The warnings docs/packaging.md explains, as lintian prints them.
expected_warnings="W: liborveka-signpad0: maintscript-calls-ldconfig [postinst]
W: liborveka-signpad0: maintscript-calls-ldconfig [postrm]
W: liborveka-signpad0: package-name-doesnt-match-sonames libOrvekaSignPad0"
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$root/tests/packaging/build_debian_packages.sh" || fail "building the packages"
debs=("$build"/packages/*.deb)
((${#debs[@]} == 4)) || fail "expected four .deb files, got ${#debs[*]}"
for deb in "${debs[@]}"; do
  printf '%s\n' "$(basename "$deb")"
  dpkg-deb -f "$deb" Depends Recommends | sed 's/^/  /'
  # The listing first: grep -q stops reading at its match, and dpkg-deb, cut off, fails the
  # pipeline.
  listing="$(dpkg-deb -c "$deb")"
  grep -q "/usr/share/doc/$(dpkg-deb -f "$deb" Package)/copyright$" <<<"$listing" ||
    fail "$(basename "$deb") has no copyright file"
done
listing="$(dpkg-deb -c "$build"/packages/orveka-signpad-tools_*.deb)"
grep -q '/usr/share/man/man1/signpad\.1\.gz$' <<<"$listing" || fail "orveka-signpad-tools has no signpad(1)"
# signpad(1): every command's options, the exit statuses, the environment and the files, and
# nothing that man warns about.
man_page="$build/man/signpad.1.gz"
for section in COMMANDS '"EXIT STATUS"' ENVIRONMENT FILES; do
  zgrep -q "^\.SH $section\$" "$man_page" || fail "signpad(1) has no $section section"
done
for command in sign keypad config serve sim; do
  zgrep -q "^\.SS \"signpad $command\"\$" "$man_page" || fail "signpad(1) does not describe $command"
done
zgrep -q -e '--amount TEXT:AMOUNT REQUIRED' "$man_page" || fail "signpad(1) lacks sign's options"
zgrep -q '^\.B ORVEKA_CONFIG_DIR$' "$man_page" || fail "signpad(1) lacks ORVEKA_CONFIG_DIR"
man_warnings="$(MANWIDTH=100 man --warnings -l "$man_page" 2>&1 >/dev/null)"
[[ -z "$man_warnings" ]] || fail "man warns about signpad(1): $man_warnings"

# lintian: no errors, and no warning that the notes do not explain.
lintian --tag-display-limit 0 "${debs[@]}" >"$build/lintian.log" 2>&1 || true
said="$(grep -E '^[EW]: ' "$build/lintian.log" | sort)"
[[ "$said" == "$expected_warnings" ]] ||
  { cat "$build/lintian.log"; fail "lintian said more (or less) than docs/packaging.md explains"; }
echo "lintian: no errors; $(grep -c '^W: ' <<<"$said") warnings, explained in docs/packaging.md"

# The library package alone: no GTK, cairo, pango or gdk-pixbuf among its dependencies, nor
# among what apt would install with it.
runtime_deb=("$build"/packages/liborveka-signpad0_*.deb)
gtk_names='gtk|cairo|pango|pixbuf|libx11|wayland'
! dpkg-deb -f "${runtime_deb[0]}" Depends | grep -Eiq "$gtk_names" ||
  fail "liborveka-signpad0 depends on the GTK stack"
# The window module is only suggested: apt installs what a package recommends, and a headless
# till from an apt repository would get GTK with it.
! dpkg-deb -f "${runtime_deb[0]}" Recommends | grep -q 'liborveka-signpad0-gtk' ||
  fail "liborveka-signpad0 recommends the window module (and so GTK)"
dpkg-deb -f "${runtime_deb[0]}" Suggests | grep -q 'liborveka-signpad0-gtk (= ' ||
  fail "liborveka-signpad0 does not suggest the window module"
apt-get install --simulate -qq "${runtime_deb[0]}" >"$build/simulate.log" 2>&1 ||
  { cat "$build/simulate.log"; fail "apt-get install --simulate liborveka-signpad0"; }
! grep -E '^Inst ' "$build/simulate.log" | grep -Eiq "$gtk_names" ||
  { cat "$build/simulate.log"; fail "installing liborveka-signpad0 alone pulls in GTK"; }

# cpack in a build for the default prefix stops at once, with one line that says what to do.
other="$root/out/deb-default-prefix"
cmake -S "$root" -B "$other" -DORVEKA_BUILD_TESTS=OFF -DORVEKA_BUILD_TOOLS=OFF >/dev/null
(cd "$other" && ! cpack -G DEB >cpack.log 2>&1) || fail "cpack made packages for /usr/local"
grep -q 'need a build configured with -DCMAKE_INSTALL_PREFIX=/usr; ' "$other/cpack.log" ||
  { cat "$other/cpack.log"; fail "cpack for /usr/local did not say to configure with /usr"; }

work="$(mktemp -d)"
sim=""
cleanup() {
  if [[ -n "$sim" ]]; then kill "$sim" 2>/dev/null || true; fi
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
module="$libdir/orveka-signpad/libOrvekaSignPadGtk.so"
[[ -x /usr/bin/signpad && -f "$module" ]] || fail "files missing"
[[ -z "$(find "$libdir" -maxdepth 1 -name 'libOrvekaSignPadGtk*')" ]] ||
  fail "the window module is in the library folder itself"
[[ "$(readlink -f "$(ldd /usr/bin/signpad | sed -n 's/^\s*libOrvekaSignPad\.so\.[0-9]* => \(\S*\) .*/\1/p')")" == \
  "$libdir/libOrvekaSignPad.so.$version" ]] || fail "signpad does not load $libdir/libOrvekaSignPad.so.$version"

# A client of the installed development package, and the demo from the installed command.
cc -Wall -Werror -o "$work/version_check" "$root/tests/install/consumer/version_check.c" \
  $(pkg-config --cflags --libs orveka-signpad)
ORVEKA_CONFIG_DIR="$work/settings" "$work/version_check" || fail "the pkg-config client failed"
(cd "$work" && ORVEKA_UI=headless /usr/bin/signpad demo --out signature.bmp >demo.log 2>&1) ||
  { cat "$work/demo.log"; fail "the installed signpad demo failed"; }
[[ "$(stat -c %s "$work/signature.bmp")" -eq 1086 ]] || fail "the demo wrote no 1086-byte BMP"
# With the windows asked for and no X server to show them on, the installed library still loads
# its module from its own folder (which then finds no display and leaves the call headless): a
# keypad call against the simulated pad, with the loader's trace.
export ORVEKA_CONFIG_DIR="$work/settings"
/usr/bin/signpad config set model PDX-5000 >/dev/null
/usr/bin/signpad sim --model PDX-5000 --write-setting COM5 --quiet >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [[ -s "$work/sim.log" ]] && break; sleep 0.1; done
ORVEKA_UI=gtk DISPLAY=:9999 GDK_BACKEND=x11 LD_DEBUG=files timeout 60 /usr/bin/signpad keypad \
  --port 5 >"$work/gtk.log" 2>&1 ||
  { tail -20 "$work/gtk.log"; fail "keypad with ORVEKA_UI=gtk"; }
kill "$sim" && wait "$sim" || true
sim=""
# (From /lib or /usr/lib: the same folder on a merged-/usr system, as ld.so.cache names it.)
grep -Eq "file=(/usr)?${module#/usr} \[0\];  dynamically loaded by" "$work/gtk.log" ||
  { grep 'OrvekaSignPadGtk' "$work/gtk.log" || true; fail "the library did not load $module"; }
echo "Debian packages: installed, demo run, purged"
