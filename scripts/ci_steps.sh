# The step runner of scripts/test.sh (sourced, not run): `step` declares a named step, `run_steps`
# runs the ones asked for, each with the steps it needs first, independent ones side by side.
#
# Each step runs in a shell of its own (set -euo pipefail, in the tree's root) with its output in
# out/ci/<name>.log; a failed step's log is printed when it ends, and the run fails. Steps start in
# the order they are declared, as soon as what they need has passed and fewer than
# ORVEKA_CI_STEPS are running. At the end: a table of every step's start, time and status.

declare -a step_order=()
declare -A step_needs=() step_title=() step_body=()

# step NAME NEEDS TITLE BODY: NEEDS is "-" or the names of the steps that must pass first,
# separated by commas; BODY is the shell text the step runs.
step() {
  local name="$1" needs="$2" title="$3" body="$4"
  if [[ -n "${step_body[$name]+set}" ]]; then
    echo "step $name is declared twice" >&2
    exit 2
  fi
  step_order+=("$name")
  step_needs[$name]=""
  if [[ "$needs" != "-" ]]; then step_needs[$name]="${needs//,/ }"; fi
  step_title[$name]="$title"
  step_body[$name]="$body"
}

# m:ss of a number of seconds.
ci_clock() { printf '%d:%02d' "$(($1 / 60))" "$(($1 % 60))"; }

ci_list() {
  local name
  printf '%-18s %-34s %s\n' step "needs" "what it does"
  for name in "${step_order[@]}"; do
    printf '%-18s %-34s %s\n' "$name" "${step_needs[$name]:--}" "${step_title[$name]}"
  done
}

# The steps a word names: the step of that name, or every step whose name begins with "WORD-"
# (mingw: mingw-i686 and mingw-x86_64).
ci_named() {
  local word="$1" name found=0
  for name in "${step_order[@]}"; do
    if [[ "$name" == "$word" || "$name" == "$word"-* ]]; then
      echo "$name"
      found=1
    fi
  done
  ((found))
}

declare -A ci_wanted=()
ci_want() {
  local name="$1" need
  [[ -n "${ci_wanted[$name]+set}" ]] && return 0
  ci_wanted[$name]=1
  for need in ${step_needs[$name]}; do
    if [[ -z "${step_body[$need]+set}" ]]; then
      echo "step $name needs $need, which is not declared" >&2
      exit 2
    fi
    ci_want "$need"
  done
}

declare -A ci_state=() ci_start=() ci_took=() ci_pid_step=()
ci_t0=0
ci_now() { echo $((${EPOCHREALTIME%.*} - ci_t0)); }

ci_stop_running() {
  local pid
  for pid in "${!ci_pid_step[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}

ci_launch() {
  local name="$1"
  local log="$ci_logs/$name.log"
  ci_start[$name]="$(ci_now)"
  ci_state[$name]=running
  printf '[%s] %-18s started (%s)\n' "$(ci_clock "${ci_start[$name]}")" "$name" "$log"
  # A process group of its own, so that an interrupted run stops the step's children too; every
  # step is bounded.
  setsid timeout -k 30 "$ci_step_limit" bash -c \
    "set -euo pipefail; cd \"\$ORVEKA_ROOT\"; ${step_body[$name]}" >"$log" 2>&1 </dev/null &
  ci_pid_step[$!]="$name"
}

ci_table() {
  local name status total
  total="$(ci_now)"
  printf '\n%-18s %-8s %7s %7s  %s\n' step status start took "what it does"
  for name in "${step_order[@]}"; do
    [[ -n "${ci_wanted[$name]+set}" ]] || continue
    status="${ci_state[$name]}"
    if [[ "$status" == skipped ]]; then
      printf '%-18s %-8s %7s %7s  %s\n' "$name" "$status" - - "${step_title[$name]}"
    else
      printf '%-18s %-8s %7s %7s  %s\n' "$name" "$status" "$(ci_clock "${ci_start[$name]}")" \
        "$(ci_clock "${ci_took[$name]}")" "${step_title[$name]}"
    fi
  done
  printf '%-18s %-8s %7s %7s  %s\n' all "" 0:00 "$(ci_clock "$total")" \
    "jobs=$jobs on $(nproc) cores, at most $ci_parallel steps at once"
}

# run_steps [--list] [STEP...]: no step named runs them all.
run_steps() {
  local name word need ready status pid
  if [[ "${1:-}" == --list ]]; then
    ci_list
    return 0
  fi
  if (($# == 0)); then set -- "${step_order[@]}"; fi
  for word in "$@"; do
    local names
    if ! names="$(ci_named "$word")"; then
      echo "no step named $word; the steps:" >&2
      ci_list >&2
      return 2
    fi
    for name in $names; do ci_want "$name"; done
  done

  ci_logs="$ORVEKA_ROOT/out/ci"
  mkdir -p "$ci_logs"
  ci_t0="${EPOCHREALTIME%.*}"
  trap 'ci_stop_running; exit 130' INT TERM
  for name in "${step_order[@]}"; do
    [[ -n "${ci_wanted[$name]+set}" ]] && ci_state[$name]=waiting
  done

  local running=0 failed=0
  while :; do
    for name in "${step_order[@]}"; do
      [[ "${ci_state[$name]:-}" == waiting ]] || continue
      ready=1
      for need in ${step_needs[$name]}; do
        case "${ci_state[$need]}" in
          ok) ;;
          failed | skipped)
            ready=skip
            break
            ;;
          *) ready=0 ;;
        esac
      done
      if [[ "$ready" == skip ]]; then
        ci_state[$name]=skipped
        printf '[%s] %-18s skipped: a step it needs failed\n' "$(ci_clock "$(ci_now)")" "$name"
      elif ((ready == 1 && running < ci_parallel)); then
        ci_launch "$name"
        running=$((running + 1))
      fi
    done
    ((running > 0)) || break
    status=0
    wait -n -p pid || status=$?
    name="${ci_pid_step[$pid]}"
    unset "ci_pid_step[$pid]"
    running=$((running - 1))
    ci_took[$name]=$(($(ci_now) - ci_start[$name]))
    if ((status == 0)); then
      ci_state[$name]=ok
      printf '[%s] %-18s ok (%s)\n' "$(ci_clock "$(ci_now)")" "$name" \
        "$(ci_clock "${ci_took[$name]}")"
    else
      ci_state[$name]=failed
      failed=1
      printf '\n[%s] %-18s FAILED (exit status %d after %s); its log, %s:\n' \
        "$(ci_clock "$(ci_now)")" "$name" "$status" "$(ci_clock "${ci_took[$name]}")" \
        "$ci_logs/$name.log"
      sed 's/^/    | /' "$ci_logs/$name.log"
      printf '    (end of %s)\n\n' "$name"
    fi
  done
  trap - INT TERM

  ci_table
  for name in "${!ci_wanted[@]}"; do
    [[ "${ci_state[$name]}" == ok ]] || failed=1
  done
  if ((failed)); then
    echo "FAILED"
    return 1
  fi
  echo "all green"
}
