#!/usr/bin/env bash
# The stress run under Wine: the program tests/win32/call_stress.cpp makes calls through each
# DLL (x86 and x64) against the chaos pads of run_under_wine.py, with random pad timing, stray
# replies, cancels and reloads of the DLL, and a watchdog that reports any call past its bound.
#
#   scripts/wine_stress.sh [seconds] [runs per DLL]     (defaults: 150 s, 2 runs)
#
# CI runs it for a few minutes; run it for an hour or more by hand (3600 6). Each run has its own
# Wine prefix and seed; the logs are kept under out/stress/, what each pad received and sent in
# out/stress/<run>.pads/.
# Needs the cross-builds in out/mingw-i686 and out/mingw-x86_64.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${1:-150}"
runs="${2:-2}"
folder="out/stress"
rm -rf "$folder" && mkdir -p "$folder"

pids=()
for arch in i686 x86_64; do
  for run in $(seq 1 "$runs"); do
    seed=$((run * 2 + ${#arch}))
    name="$folder/$arch-$run"
    ORVEKA_STRESS_CALLS=1000000 ORVEKA_STRESS_SECONDS="$seconds" ORVEKA_STRESS_SEED="$seed" \
      timeout $((seconds + 600)) python3 tests/win32/run_under_wine.py --timeout $((seconds + 480)) \
      --seed "$seed" --prefix "$name.wine" \
      "out/mingw-$arch/bin/orveka_wine_stress.exe" >"$name.log" 2>&1 &
    pids+=($!)
  done
done

failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
# What each pad received and sent is kept beside the run's log; the prefixes (over a GB each) go.
for prefix in "$folder"/*.wine; do
  mv "$prefix/drive_c/orveka_pads" "${prefix%.wine}.pads" 2>/dev/null || true
  rm -rf "$prefix"
done

calls=0
for log in "$folder"/*.log; do
  made="$(sed -n 's/^\[stress\] \([0-9]*\) calls in .*/\1/p' "$log")"
  echo "$(basename "$log" .log): ${made:-no} calls, $(grep -c OVERDUE "$log" || true) past their bound"
  calls=$((calls + ${made:-0}))
  grep OVERDUE "$log" || true
done
echo "stress run: $calls calls in all"
exit "$failed"
