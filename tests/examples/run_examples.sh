#!/usr/bin/env bash
# Builds the examples against an install of a build tree (as an integrator would, with
# pkg-config) and runs each against the simulated pad of `signpad sim` on port 5: the C and the
# Python signature and keypad examples, then the keypad ones against a pad whose customer never
# answers, which they must give up on in time.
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
for example in sign_and_save keypad_entry; do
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
expect_status 0 "$work/keypad_entry" 5 20
[[ "$(cat "$work/out.txt")" == 1234 ]] || fail "keypad_entry printed $(cat "$work/out.txt")"
expect_status 0 python3 "$root/examples/python/keypad.py" 5 20
[[ "$(cat "$work/out.txt")" == 1234 ]] || fail "keypad.py printed $(cat "$work/out.txt")"
stop_sim

start_sim --idle-customer
expect_status 3 "$work/keypad_entry" 5 1
expect_status 3 python3 "$root/examples/python/keypad.py" 5 1
stop_sim
echo "examples: built against the install, run against the simulated pad: ok"
