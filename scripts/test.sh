#!/usr/bin/env bash
# The test command: installs what is missing, then configures, builds and tests every preset
# (native g++, Windows DLL under Wine, sanitizers). Exits non-zero if any stage fails.
# Each stage is one function; add further stages (fuzzing, crash runs) to STAGES below.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
readonly ROOT="$PWD"

stage_deps() {
  scripts/install-deps.sh
}

# The figures that tests print (kills, faults injected, reader opens...), which CTest keeps
# in its log rather than showing for a passing test.
print_figures() {
  local log="$ROOT/build/$1/Testing/Temporary/LastTest.log"
  [[ -f $log ]] || return 0
  echo "---- figures ($1) ----"
  grep -hE '^(\[(crash|concurrency|log append) figures\]|fault injection:|store faults:|open faults:|as nobody:|full disk:|leftovers:|replaced [0-9]+ files|tool [a-z]+: [0-9]+ checks)' "$log" | sort | uniq -c | sed 's/^ *1 /  /'
}

# One workflow preset: configure, build and run its tests with CTest.
run_workflow() {
  local status=0
  cmake --workflow --preset "$1" || status=$?
  print_figures "$1"
  return "$status"
}

stage_linux() {
  run_workflow linux
}

# The benchmark program, built by the linux preset, run once on the smallest file as a smoke
# test: every benchmark must run, no timing is judged.
stage_bench() {
  local dir="$ROOT/build/linux/bench-smoke"
  mkdir -p "$dir"
  KAVIX_BENCH_DIR="$dir" "$ROOT/build/linux/bin/kavix_bench" --benchmark_filter='/10$' \
    --benchmark_min_time=0 --benchmark_format=console >"$dir/console.txt" 2>&1 || {
    cat "$dir/console.txt"
    return 1
  }
  if grep -q 'ERROR OCCURRED' "$dir/console.txt"; then
    grep 'ERROR OCCURRED' "$dir/console.txt"
    return 1
  fi
  # Each cold run once as well.
  local what
  for what in ours old pugixml tinyxml2 open; do
    KAVIX_BENCH_DIR="$dir" "$ROOT/build/linux/bin/kavix_bench" --cold "$what" 10 >/dev/null || return 1
  done
  echo "bench: $(grep -c '/10 ' "$dir/console.txt") benchmarks ran once on the smallest file"
}

stage_windows() {
  local status=0
  run_workflow windows || status=$?
  # The tests leave a persistent wineserver for this build's prefix; stop it now.
  local wineserver=/usr/lib/wine/wineserver
  [[ -x $wineserver ]] || wineserver=wineserver
  WINEPREFIX="$ROOT/build/windows/wineprefix" "$wineserver" -k 2>/dev/null || true
  return "$status"
}

# The Debian package: built for the prefix /usr, made, checked by lintian and unpacked into
# a throwaway root (never installed into the machine).
stage_debian() {
  run_workflow debian
}

stage_sanitize() {
  run_workflow sanitize
}

stage_fuzz() {
  scripts/fuzz.sh
}

# Stages run in this order; a failed stage is reported and the others still run, except that
# nothing runs without the dependencies.
STAGES=(deps linux bench windows debian sanitize fuzz)

declare -A RESULT
declare -A SECONDS_TAKEN
failed=0
for stage in "${STAGES[@]}"; do
  echo
  echo "==== stage: $stage ===="
  start=$SECONDS
  if "stage_$stage"; then
    RESULT[$stage]=passed
  else
    RESULT[$stage]=FAILED
    failed=1
  fi
  SECONDS_TAKEN[$stage]=$((SECONDS - start))
  if [[ $stage == deps && ${RESULT[$stage]} == FAILED ]]; then
    break
  fi
done

echo
echo "==== summary ===="
for stage in "${STAGES[@]}"; do
  printf '  %-10s %-8s %4ss\n' "$stage" "${RESULT[$stage]:-skipped}" "${SECONDS_TAKEN[$stage]:-0}"
done
if [[ $failed -ne 0 ]]; then
  echo "test.sh: FAILED"
  exit 1
fi
echo "test.sh: all stages passed"
