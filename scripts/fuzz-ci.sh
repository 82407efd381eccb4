#!/usr/bin/env bash
# CI's fuzz step: builds the fuzz targets (the fuzz preset, clang) and runs each fuzz/*_fuzz.cpp
# for SECONDS from a fresh copy of its corpus, PARALLEL targets at a time. Each target's log is
# out/fuzz/logs/<name>.log, printed when it fails; a table of the executions per target ends it.
# The long runs are scripts/fuzz-long.sh.
#
#   scripts/fuzz-ci.sh [SECONDS] [PARALLEL]     (defaults: 15 s, one target a core)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${1:-15}"
parallel="${2:-$(nproc)}"
logs="out/fuzz/logs"

cmake --preset fuzz >/dev/null
cmake --build out/fuzz -j "${jobs:-$(nproc)}"
rm -rf "$logs" && mkdir -p "$logs"

# One target: its corpus copied fresh, the run bounded twice over (libFuzzer's own clock and a
# timeout for a target that stops answering).
run_target() {
  local name="$1" seconds="$2"
  local corpus="out/fuzz/corpus-${name%_fuzz}"
  rm -rf "$corpus" && mkdir -p "$corpus"
  if [[ -d "fuzz/corpus/${name%_fuzz}" ]]; then cp -r "fuzz/corpus/${name%_fuzz}/." "$corpus/"; fi
  if timeout $((seconds + 120)) "out/fuzz/fuzz/$name" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="out/fuzz/logs/$name-" "$corpus" \
    >"out/fuzz/logs/$name.log" 2>&1; then
    echo "$name ok"
  else
    echo "$name FAILED"
    touch "out/fuzz/logs/$name.failed"
    return 1
  fi
}
export -f run_target

shopt -s nullglob
names=()
for source in fuzz/*_fuzz.cpp; do names+=("$(basename "$source" .cpp)"); done
((${#names[@]} > 0)) || exit 0

status=0
printf '%s\n' "${names[@]}" |
  xargs -P "$parallel" -I{} bash -c 'run_target "$1" "$2"' _ {} "$seconds" || status=1

printf '\n%-28s %12s %10s\n' target executions "per second"
for name in "${names[@]}"; do
  log="$logs/$name.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  printf '%-28s %12s %10s\n' "$name" "${runs:-?}" "${rate:-?}"
done
if ((status != 0)); then
  for name in "${names[@]}"; do
    if [[ -e "$logs/$name.failed" ]]; then
      printf '\n---- %s\n' "$logs/$name.log"
      cat "$logs/$name.log"
    fi
  done
fi
exit "$status"
