#!/usr/bin/env bash
# Builds the examples against an install of a build tree (as an integrator would, with
# pkg-config) and runs each against the simulated pad of `signpad sim` on port 5: the C and the
# Python signature, live signature and keypad examples, then the keypad ones against a pad whose customer never
# answers, which they must give up on in time, then every one on a failing call.
# Usage: run_examples.sh BUILD_DIR
set -euo pipefail
build="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
pc="$(dirname "$(find "$prefix" -name orveka-signpad.pc)")"
export PKG_CONFIG_PATH="$pc"
libdir="$(pkg-config --variable=libdir orveka-signpad)"
export LD_LIBRARY_PATH="$libdir"
export ORVEKA_SIGNPAD_LIBRARY="$libdir/libOrvekaSignPad.so.0"
export ORVEKA_UI=headless
for example in sign_and_save keypad_entry live_signature; do
  # shellcheck disable=SC2046
  cc -std=c11 -Wall -Wextra -Werror -o "$work/$example" "$root/examples/c/$example.c" \
    $(pkg-config --cflags --libs orveka-signpad) -pthread
done

# A configured pad: model and demonstration keys in a settings folder of this run.
export ORVEKA_CONFIG_DIR="$work/config"
"$prefix/bin/signpad" config set model PDX-5020 >/dev/null
printf '0123456789ABCDEF' | "$prefix/bin/signpad" config set sign-key - >/dev/null
printf 'FEDCBA9876543210' | "$prefix/bin/signpad" config set master-key - >/dev/null
settings="$ORVEKA_CONFIG_DIR/Software/ORVEKA"

start_sim() {
  "$prefix/bin/signpad" sim --model PDX-5020 --write-setting COM5 --quiet "$@" >"$work/sim.log" &
  sim_pid=$!
  for _ in $(seq 200); do [[ -f "$settings/COM5" ]] && return; sleep 0.05; done
  fail "signpad sim did not come up"
}
stop_sim() {
  kill "$sim_pid" && wait "$sim_pid" || true
  sim_pid=""
}
expect_status() {  # STATUS COMMAND...: runs COMMAND, which must end with STATUS
  local want="$1"; shift
  local got=0
  "$@" >"$work/out.txt" 2>"$work/err.txt" || got=$?
  [[ "$got" -eq "$want" ]] || { cat "$work/out.txt" "$work/err.txt"; fail "$* ended $got, not $want"; }
}

start_sim
expect_status 0 "$work/sign_and_save" 5 5000 "$work/c.bmp"
grep -q "bytes of sign data" "$work/out.txt" || fail "sign_and_save printed no sign data"
[[ "$(stat -c %s "$work/c.bmp")" -eq 1086 ]] || fail "sign_and_save wrote no 1086-byte BMP"
expect_status 0 python3 "$root/examples/python/signature.py" 5 12000 "$work/py.bmp"
[[ "$(stat -c %s "$work/py.bmp")" -eq 1086 ]] || fail "signature.py wrote no 1086-byte BMP"
# The live examples: the strokes drawn as they came, then the PNG and SVG of the signature.
expect_live() {  # NAME: what a live example printed and saved for NAME
  grep -q "^stroke 1" "$work/out.txt" || fail "$1: no stroke drawn as it came"
  grep -q "^|.*#.*|$" "$work/out.txt" || fail "$1: the drawing has no ink"
  [[ "$(head -c 8 "$1.png" | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] ||
    fail "$1.png is no PNG"
  python3 -c 'import sys, xml.etree.ElementTree as E; t = E.parse(sys.argv[1]);
assert t.getroot().findall(".//{http://www.w3.org/2000/svg}path")' "$1.svg" ||
    fail "$1.svg has no stroke"
  [[ "$(stat -c %s "$1.bmp")" -eq 1086 ]] || fail "$1.bmp is no 1086-byte BMP"
}
expect_status 0 "$work/live_signature" 5 5000 "$work/live-c"
expect_live "$work/live-c"
expect_status 0 python3 "$root/examples/python/live_signature.py" 5 5000 "$work/live-py"
expect_live "$work/live-py"
expect_status 0 "$work/keypad_entry" 5 20
[[ "$(cat "$work/out.txt")" == 1234 ]] || fail "keypad_entry printed $(cat "$work/out.txt")"
expect_status 0 python3 "$root/examples/python/keypad.py" 5 20
[[ "$(cat "$work/out.txt")" == 1234 ]] || fail "keypad.py printed $(cat "$work/out.txt")"
stop_sim

start_sim --idle-customer
expect_status 3 "$work/keypad_entry" 5 1
expect_status 3 python3 "$root/examples/python/keypad.py" 5 1
stop_sim

# Failing calls end each example with status 1 and the library's line on stderr, never a crash:
# a port whose device does not exist, and a signature whose picture cannot be written.
"$prefix/bin/signpad" config set COM99 "$work/no-such-device" >/dev/null
expect_error_line() {  # TEXT: what the example's stderr must say
  grep -q -- "$1" "$work/err.txt" || { cat "$work/err.txt"; fail "no \"$1\" on stderr"; }
}
for example in "$work/sign_and_save 99 5000 $work/none.bmp" "$work/keypad_entry 99 20" \
  "$work/live_signature 99 5000 $work/none" \
  "python3 $root/examples/python/live_signature.py 99 5000 $work/none" \
  "python3 $root/examples/python/signature.py 99 5000 $work/none.bmp" \
  "python3 $root/examples/python/keypad.py 99 20"; do
  # shellcheck disable=SC2086
  expect_status 1 $example
  expect_error_line "COM99 ($work/no-such-device): cannot open: No such file or directory"
done
start_sim
for example in "$work/sign_and_save" "python3 $root/examples/python/signature.py"; do
  # shellcheck disable=SC2086
  expect_status 1 $example 5 5000 "$work/missing/sign.bmp"
  grep -q "bytes of sign data" "$work/out.txt" || fail "$example kept no sign data"
  expect_error_line "no picture in $work/missing/sign.bmp: "
done
stop_sim
echo "examples: built against the install, run against the simulated pad: ok"
