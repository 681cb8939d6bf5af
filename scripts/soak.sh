#!/usr/bin/env bash
# A long reliability run in one command: builds what it needs, fuzzes the three fuzz targets in
# parallel (each with its own jobs, for the whole run), and runs the crash tests and the race
# test on Linux and under Wine with the given counts, outside CTest and its timeout. Prints
# progress now and then and ends with one table of totals per target and per test.
#
#   scripts/soak.sh --seconds N --cpus LIST [options]
#
# Options (environment variables in brackets):
#   --seconds N            how long the fuzzers run (SOAK_SECONDS, default 120)
#   --cpus LIST            the CPUs everything runs on, as taskset takes them, e.g. 10-14
#                          (SOAK_CPUS, default all)
#   --parse-jobs N         parallel jobs of the parse fuzzer (default 1)
#   --differential-jobs N  parallel jobs of the differential fuzzer (default 1)
#   --store-jobs N         parallel jobs of the store fuzzer (default 1)
#   --kills N              kills in the crash test (default 300)
#   --in-place-kills N     kills in the in-place crash test (default 100)
#   --race-seconds N       length of the race test (default 10)
#   --race-writers N, --race-readers N   processes in the race test (default 3 and 3)
#   --wine-kills N, --wine-in-place-kills N, --wine-race-seconds N
#                          the same under Wine (default: the Linux values)
#   --platforms LIST       where the reliability tests run: linux, windows, linux,windows
#                          (the default) or none
#   --progress N           seconds between progress lines (default 60)
#   --work DIR             where corpora, crashing inputs and the run's logs are kept
#                          (SOAK_DIR, default ~/.cache/kavix-soak); outside the source tree
#   --no-build             use the programs already built
#
# The corpora grow in WORK/corpus/TARGET from run to run (the seeds in fuzz/corpus are read,
# never written). A crashing job is replaced (libFuzzer's -fork with -ignore_crashes) and its
# input kept in WORK/crashes/TARGET. Each run's logs are in WORK/runs/TIME, with the copies of
# the programs it runs (WORK/runs/TIME/programs): a build meanwhile changes nothing under it.
#
# Exit codes: 0 when nothing failed; 1 when a fuzzer crashed, timed out, ran out of memory or
# found a difference, a test failed or was skipped, or its figures show a broken file, a lost
# setting or a temporary file left behind; 2 for a wrong command line or a work folder that
# another run is using; 3 when a build failed.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 3
readonly ROOT="$PWD"

usage() {
  sed -n '2,/^set -uo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'
}

seconds="${SOAK_SECONDS:-120}"
cpus="${SOAK_CPUS:-0-$(($(nproc --all) - 1))}"
work="${SOAK_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kavix-soak}"
declare -A JOBS=([xml_parse_fuzzer]=1 [xml_differential_fuzzer]=1 [store_fuzzer]=1)
kills=300
in_place_kills=100
race_seconds=10
race_writers=3
race_readers=3
wine_kills=""
wine_in_place_kills=""
wine_race_seconds=""
platforms="linux,windows"
progress_every=60
build=1

number_option() {
  if [[ ! ${2:-} =~ ^[0-9]+$ ]]; then
    echo "soak.sh: $1 takes a number" >&2
    exit 2
  fi
}
while [[ $# -gt 0 ]]; do
  option="$1"
  case "$option" in
  -h | --help)
    usage
    exit 0
    ;;
  --no-build)
    build=0
    shift
    continue
    ;;
  --cpus | --platforms | --work)
    [[ -n ${2:-} ]] || {
      echo "soak.sh: $option takes a value" >&2
      exit 2
    }
    ;;
  --seconds | --parse-jobs | --differential-jobs | --store-jobs | --kills | --in-place-kills | \
    --race-seconds | --race-writers | --race-readers | --wine-kills | --wine-in-place-kills | \
    --wine-race-seconds | --progress)
    number_option "$option" "${2:-}"
    ;;
  *)
    echo "soak.sh: unknown option $option (see --help)" >&2
    exit 2
    ;;
  esac
  value="$2"
  shift 2
  case "$option" in
  --seconds) seconds="$value" ;;
  --cpus) cpus="$value" ;;
  --work) work="$value" ;;
  --platforms) platforms="$value" ;;
  --parse-jobs) JOBS[xml_parse_fuzzer]="$value" ;;
  --differential-jobs) JOBS[xml_differential_fuzzer]="$value" ;;
  --store-jobs) JOBS[store_fuzzer]="$value" ;;
  --kills) kills="$value" ;;
  --in-place-kills) in_place_kills="$value" ;;
  --race-seconds) race_seconds="$value" ;;
  --race-writers) race_writers="$value" ;;
  --race-readers) race_readers="$value" ;;
  --wine-kills) wine_kills="$value" ;;
  --wine-in-place-kills) wine_in_place_kills="$value" ;;
  --wine-race-seconds) wine_race_seconds="$value" ;;
  --progress) progress_every="$value" ;;
  esac
done
wine_kills="${wine_kills:-$kills}"
wine_in_place_kills="${wine_in_place_kills:-$in_place_kills}"
wine_race_seconds="${wine_race_seconds:-$race_seconds}"
[[ $progress_every -gt 0 ]] || progress_every=60

run_linux=0
run_windows=0
IFS=, read -ra wanted <<<"$platforms"
for platform in "${wanted[@]}"; do
  case "$platform" in
  linux) run_linux=1 ;;
  windows) run_windows=1 ;;
  none) ;;
  *)
    echo "soak.sh: --platforms takes linux, windows, both or none, not $platform" >&2
    exit 2
    ;;
  esac
done
if ! taskset -c "$cpus" true 2>/dev/null; then
  echo "soak.sh: --cpus $cpus is no CPU list this machine has" >&2
  exit 2
fi
cpu_count=$(taskset -c "$cpus" nproc)

readonly TARGETS=(xml_parse_fuzzer xml_differential_fuzzer store_fuzzer)
# Where the programs are; a test of this script points these at programs of its own.
fuzz_bin="${SOAK_FUZZ_BIN:-$ROOT/build/fuzz/bin}"
linux_bin="${SOAK_LINUX_BIN:-$ROOT/build/linux/bin}"
windows_bin="${SOAK_WINDOWS_BIN:-$ROOT/build/windows/bin}"
wine_run="${SOAK_WINE_RUN:-$ROOT/scripts/wine-run}"

mkdir -p "$work" || exit 2
work="$(cd "$work" && pwd -P)"
case "$work/" in
"$ROOT"/*)
  echo "soak.sh: --work $work is inside the source tree" >&2
  exit 2
  ;;
esac
# One run at a time in a work folder: runs share its corpora and its Wine prefix, whose
# server a run stops at its end.
exec 9>"$work/lock" || exit 2
if ! flock -n 9; then
  echo "soak.sh: another run is using $work; give this one its own --work" >&2
  exit 2
fi
run="$work/runs/$(date -u +%Y%m%dT%H%M%SZ)"
mkdir -p "$run" || exit 2
pin=(taskset -c "$cpus")
echo "soak: ${seconds}s of fuzzing on CPUs $cpus ($cpu_count), logs in $run"

# ---- build --------------------------------------------------------------------------------
# build_preset PRESET TARGET...: configures the preset's build folder and builds the targets.
build_preset() {
  local preset="$1"
  shift
  echo "soak: building $preset: $*"
  { cmake --preset "$preset" && "${pin[@]}" cmake --build --preset "$preset" -j "$cpu_count" \
    --target "$@"; } >"$run/build-$preset.log" 2>&1 || {
    tail -n 30 "$run/build-$preset.log"
    echo "soak: the $preset build failed (see $run/build-$preset.log)" >&2
    exit 3
  }
}
if [[ $build -eq 1 ]]; then
  build_preset fuzz "${TARGETS[@]}"
  [[ $run_linux -eq 1 ]] && build_preset linux kavix_reliability_test runtime_worker
  [[ $run_windows -eq 1 ]] && build_preset windows kavix_reliability_test runtime_worker
fi

# ---- the run's own copies of its programs ----------------------------------------------
# A run executes copies of the programs in its log folder, so that a build in the same tree
# while it runs (it may run for hours) changes nothing under it: a DLL or shared object
# rewritten under a starting worker makes that worker fail to load. The Linux programs find
# the library's copy through LD_LIBRARY_PATH, which comes before the build folder their
# RUNPATH names; a Windows program loads the DLL beside it.
# copy_programs NAME FOLDER PATTERN...: copies the matching files into $run/programs/NAME and
# prints that folder.
copy_programs() {
  local name="$1" from="$2" file
  shift 2
  local to="$run/programs/$name"
  mkdir -p "$to" || exit 2
  for pattern in "$@"; do
    for file in "$from"/$pattern; do
      [[ -e $file ]] && { cp -L "$file" "$to/" || exit 2; }
    done
  done
  echo "$to"
}
fuzz_bin=$(copy_programs fuzz "$fuzz_bin" "${TARGETS[@]}") || exit 2
if [[ $run_linux -eq 1 ]]; then
  linux_bin=$(copy_programs linux "$linux_bin" kavix_reliability_test runtime_worker \
    'libkavix_runtime.so*') || exit 2
fi
if [[ $run_windows -eq 1 ]]; then
  windows_bin=$(copy_programs windows "$windows_bin" kavix_reliability_test.exe \
    runtime_worker.exe '*.dll') || exit 2
fi

# ---- fuzzers ------------------------------------------------------------------------------
declare -A FUZZ_PID
start_fuzzer() {
  local target="$1" name="${1%_fuzzer}"
  local corpus="$work/corpus/$name" crashes="$work/crashes/$name/" dir="$run/fuzz-$name"
  mkdir -p "$corpus" "$crashes" "$dir/tmp"
  touch "$dir/started"
  # The first folder receives the new inputs; the seeds are read only.
  (cd "$dir" && TMPDIR="$dir/tmp" exec "${pin[@]}" "$fuzz_bin/$target" \
    -fork="${JOBS[$target]}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -artifact_prefix="$crashes" "$corpus" "$ROOT/fuzz/corpus/$name" \
    >"$dir/fuzz.log" 2>&1) &
  FUZZ_PID[$target]=$!
}
for target in "${TARGETS[@]}"; do
  start_fuzzer "$target"
done

# The latest totals line of a fuzzer in fork mode:
# "#RUNS: cov: C ft: F corp: N exec/s: E oom/timeout/crash: O/T/C time: Ts job: J ..."
fuzz_status_line() {
  grep -aE '^#[0-9]+: cov:' "$run/fuzz-${1%_fuzzer}/fuzz.log" 2>/dev/null | tail -n 1
}

# ---- reliability tests --------------------------------------------------------------------
readonly CRASH_TEST=RuntimeCrash.KilledHostLeavesTheLastOrTheInFlightStore
readonly IN_PLACE_TEST=RuntimeCrash.AKillDuringAnInPlaceWriteLeavesACompleteTemporaryTheNextOpenAdopts
readonly RACE_TEST=RuntimeConcurrency.WritersAndReadersKeepEverySetting

# One test on one platform: PLATFORM NAME FILTER, with the counts in the environment. Its
# output goes to PLATFORM-NAME.log, its exit code to PLATFORM-NAME.status.
run_test() {
  local platform="$1" name="$2" filter="$3"
  local -a program
  if [[ $platform == linux ]]; then
    program=(env "LD_LIBRARY_PATH=$linux_bin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
      "$linux_bin/kavix_reliability_test")
  else
    program=("$wine_run" --prefix "$work/wineprefix" "$windows_bin/kavix_reliability_test.exe")
  fi
  (cd "$(dirname "${program[-1]}")" &&
    exec "${pin[@]}" "${program[@]}" --gtest_filter="$filter") >"$run/$platform-$name.log" 2>&1
  echo "$?" >"$run/$platform-$name.status"
}
readonly TEST_NAMES=(crash in-place race)
declare -A TEST_PID
# Every test runs at once beside the fuzzers: each is mostly waiting for its processes.
start_tests() {
  local platform="$1" test_kills="$2" test_in_place="$3" test_race="$4"
  export KAVIX_CONCURRENCY_WRITERS="$race_writers" KAVIX_CONCURRENCY_READERS="$race_readers"
  KAVIX_CRASH_KILLS="$test_kills" run_test "$platform" crash "$CRASH_TEST" &
  TEST_PID[$platform-crash]=$!
  KAVIX_CRASH_IN_PLACE_KILLS="$test_in_place" run_test "$platform" in-place "$IN_PLACE_TEST" &
  TEST_PID[$platform-in-place]=$!
  KAVIX_CONCURRENCY_SECONDS="$test_race" run_test "$platform" race "$RACE_TEST" &
  TEST_PID[$platform-race]=$!
}
[[ $run_linux -eq 1 ]] && start_tests linux "$kills" "$in_place_kills" "$race_seconds"
# Under Wine in a prefix of the soak's own, which wine-run makes once.
[[ $run_windows -eq 1 ]] && start_tests windows "$wine_kills" "$wine_in_place_kills" "$wine_race_seconds"

# ---- progress -----------------------------------------------------------------------------
running() {
  local pid
  for pid in "${FUZZ_PID[@]}" "${TEST_PID[@]}"; do
    kill -0 "$pid" 2>/dev/null && return 0
  done
  return 1
}
print_progress() {
  local line="soak: $((SECONDS - started))s"
  local target status
  for target in "${TARGETS[@]}"; do
    status=$(fuzz_status_line "$target")
    status="${status#\#}"
    line+=" | ${target%_fuzzer} ${status%%:*} execs"
    [[ $status =~ oom/timeout/crash:\ ([0-9/]+) ]] && line+=" faults ${BASH_REMATCH[1]}"
  done
  local test last
  for test in "${!TEST_PID[@]}"; do
    kill -0 "${TEST_PID[$test]}" 2>/dev/null || continue
    last=$(grep -aE '^\[(crash|concurrency)[a-z ]*\]' "$run/$test.log" 2>/dev/null | tail -n 1)
    line+=" | $test: ${last:-starting}"
  done
  echo "$line"
}
trap 'kill "${FUZZ_PID[@]}" "${TEST_PID[@]}" 2>/dev/null; exit 130' INT TERM
started=$SECONDS
next=$((SECONDS + progress_every))
while running; do
  sleep 1
  if [[ $SECONDS -ge $next ]]; then
    print_progress
    next=$((SECONDS + progress_every))
  fi
done
for pid in "${FUZZ_PID[@]}" "${TEST_PID[@]}"; do
  wait "$pid" 2>/dev/null
done
if [[ $run_windows -eq 1 ]]; then
  wineserver=/usr/lib/wine/wineserver
  [[ -x $wineserver ]] || wineserver=wineserver
  WINEPREFIX="$work/wineprefix" "$wineserver" -k 2>/dev/null || true
fi

# ---- totals -------------------------------------------------------------------------------
failed=0
rows=()
row() {
  rows+=("$(printf '%-24s %-8s %-8s %14s  %s' "$@")")
}
# The number after PHRASE in the figures line of LOG, or "?" when the line lacks it.
figure() {
  local value
  value=$(grep -aoE "$2 [0-9]+" <<<"$1" | head -n 1 | grep -oE '[0-9]+$')
  echo "${value:-?}"
}

for target in "${TARGETS[@]}"; do
  name="${target%_fuzzer}"
  dir="$run/fuzz-$name"
  wait "${FUZZ_PID[$target]}" 2>/dev/null
  status=$(fuzz_status_line "$target")
  execs="${status%%:*}"
  execs="${execs#\#}"
  faults="?/?/?"
  [[ $status =~ oom/timeout/crash:\ ([0-9]+/[0-9]+/[0-9]+) ]] && faults="${BASH_REMATCH[1]}"
  # Inputs that failed (libFuzzer's crash-, leak-, timeout- and oom- files); its slow-unit
  # files say how long an input took on a loaded machine, which is no failure.
  kept=$(find "$work/crashes/$name" -type f -newer "$dir/started" \( -name 'crash-*' -o \
    -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) 2>/dev/null | wc -l)
  # A store fuzzer job that ended normally removed its folder; a crashed one is counted above.
  left=$(find "$dir/tmp" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  verdict=passed
  if [[ -z $execs || $faults != 0/0/0 || $kept -ne 0 ]] ||
    ! grep -aq '^INFO: exiting: 0' "$dir/fuzz.log"; then
    verdict=FAILED
  fi
  crashes_found=$(grep -ac 'deadly signal\|ERROR: libFuzzer\|ERROR: AddressSanitizer' "$dir/fuzz.log")
  if [[ $left -ne 0 && $crashes_found -eq 0 ]]; then
    verdict=FAILED
  fi
  [[ $verdict == passed ]] || failed=1
  row "$name fuzzer" linux "$verdict" "${execs:-0} execs" \
    "${JOBS[$target]} jobs, oom/timeout/crash $faults, inputs kept $kept, folders left $left"
done

test_row() {
  local platform="$1" name="$2" log="$run/$1-$2.log"
  local status verdict figures
  status=$(cat "$run/$platform-$name.status" 2>/dev/null || echo "?")
  if grep -aq '^\[  PASSED  \] 1 test' "$log" && [[ $status == 0 ]]; then
    verdict=passed
  elif grep -aq '^\[  SKIPPED \]' "$log"; then
    verdict=SKIPPED
  else
    verdict=FAILED
  fi
  if [[ $name == race ]]; then
    figures=$(grep -a '^\[concurrency figures\]' "$log" | tail -n 1)
    local failures seedless rejected strays kept
    seedless=$(figure "$figures" "opens without the seed")
    failures=$(figure "$figures" "failures")
    rejected=$(figure "$figures" "files set aside as unreadable")
    strays=$(figure "$figures" "stray files")
    kept=$(grep -aoE 'seed kept at the end [a-z]+' <<<"$figures" | grep -oE '[a-z]+$')
    [[ $seedless == 0 && $failures == 0 && $rejected == 0 && $strays == 0 && $kept == yes ]] ||
      verdict=FAILED
    row "race" "$platform" "$verdict" "$(figure "$figures" "readers: opens") opens" \
      "$(figure "$figures" "figures\]") s, stores $(figure "$figures" "stores") (in place $(figure "$figures" "written in place")), seedless writer opens $seedless, reader failures $failures, set aside $rejected, stray files $strays, seed kept ${kept:-?}"
  else
    figures=$(grep -a '^\[crash figures\]' "$log" | tail -n 1)
    local done broken lost seen cleaned torn repaired
    done=$(figure "$figures" "kills")
    broken=$(figure "$figures" "files found broken")
    lost=$(figure "$figures" "settings lost")
    seen=$(figure "$figures" "stale temporary files seen")
    cleaned=$(figure "$figures" "cleaned by the next store")
    torn=$(figure "$figures" "torn by an in-place write")
    repaired=$(figure "$figures" "repaired from the temporary")
    local stale="?"
    [[ $seen != "?" && $cleaned != "?" ]] && stale=$((seen - cleaned))
    [[ $broken == 0 && $lost == 0 && $stale == 0 ]] || verdict=FAILED
    row "$name kills" "$platform" "$verdict" "$done kills" \
      "broken $broken, settings lost $lost, stale temporaries left $stale, torn $torn (repaired $repaired), partly stored $(figure "$figures" "partly stored iteration")"
  fi
  [[ $verdict == passed ]] || failed=1
}
for platform in linux windows; do
  [[ $platform == linux && $run_linux -eq 0 ]] && continue
  [[ $platform == windows && $run_windows -eq 0 ]] && continue
  for name in crash in-place race; do
    test_row "$platform" "$name"
  done
done

echo
echo "==== soak totals: ${seconds}s on CPUs $cpus ($((SECONDS - started))s in all) ===="
printf '%-24s %-8s %-8s %14s  %s\n' "target / test" platform result total details
printf '%s\n' "${rows[@]}"
if [[ $failed -ne 0 ]]; then
  echo "soak: FAILED (logs in $run)"
  exit 1
fi
echo "soak: passed"
