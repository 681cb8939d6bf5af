#!/usr/bin/env bash
# Runs scripts/soak.sh against stand-in programs that print what the real fuzzers and
# reliability tests print, each with one planted fault, and checks that the soak exits 1 and
# names the failed row; with no fault it must exit 0 and print its totals table.
#
# Its work folder is a new one under TMPDIR (the soak refuses one inside the source tree),
# removed at the end.
set -uo pipefail

readonly SOAK="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/soak.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/kavix-soak-test-XXXXXX")" || exit 1
readonly WORK
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin/fuzz" "$WORK/bin/linux"

failures=0
checks=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# A fuzzer as libFuzzer's -fork mode reports: totals lines, then its exit line. PLANTED=crash
# makes the parse fuzzer report a crash and keep its input; PLANTED=stale makes the store
# fuzzer leave its folder under TMPDIR.
cat >"$WORK/bin/fuzz/fake_fuzzer" <<'FAKE'
#!/usr/bin/env bash
name=$(basename "$0")
prefix=""
for argument in "$@"; do
  [[ $argument == -artifact_prefix=* ]] && prefix="${argument#-artifact_prefix=}"
done
crashes=0
if [[ ${PLANTED:-} == crash && $name == xml_parse_fuzzer ]]; then
  crashes=1
  echo "==1== ERROR: libFuzzer: deadly signal"
  echo planted >"${prefix}crash-planted"
fi
# A slow input is reported, and is no failure.
echo slow >"${prefix}slow-unit-planted"
[[ ${PLANTED:-} == stale && $name == store_fuzzer ]] && mkdir -p "$TMPDIR/kavix-store-fuzz-left"
echo "#512: cov: 10 ft: 20 corp: 5 exec/s: 512 oom/timeout/crash: 0/0/0 time: 1s job: 1 dft_time: 0"
echo "#1024: cov: 10 ft: 20 corp: 5 exec/s: 512 oom/timeout/crash: 0/0/$crashes time: 2s job: 2 dft_time: 0"
echo "INFO: exiting: 0 time: 2s"
FAKE
chmod +x "$WORK/bin/fuzz/fake_fuzzer"
for target in xml_parse_fuzzer xml_differential_fuzzer store_fuzzer; do
  ln -s fake_fuzzer "$WORK/bin/fuzz/$target"
done

# The reliability test program as GoogleTest prints one test and its figures. PLANTED=broken
# reports a broken file while the test passes, PLANTED=stale a temporary file not cleaned,
# PLANTED=lost a lost setting, PLANTED=seedless a reader open without the seed, PLANTED=skip
# a skipped test.
cat >"$WORK/bin/linux/kavix_reliability_test" <<'FAKE'
#!/usr/bin/env bash
filter="${1#--gtest_filter=}"
echo "$0" >>"$(dirname "$0")/../../../../ran"
broken=0 seen=2 lost=0 failures=0 verdict="[  PASSED  ] 1 test."
case "${PLANTED:-}" in
broken) broken=1 ;;
stale) seen=3 ;;
lost) lost=1 ;;
seedless) failures=1 ;;
skip) verdict="[  SKIPPED ] 1 test, listed below:" ;;
esac
echo "[ RUN      ] $filter"
if [[ $filter == RuntimeConcurrency* ]]; then
  echo "[concurrency figures] $KAVIX_CONCURRENCY_SECONDS s, 3 writers: stores 90 (written in place 2), opens without the seed 0; 3 readers: opens 300, failures $failures; files set aside as unreadable 0; stray files 0; seed kept at the end yes"
else
  kills="$KAVIX_CRASH_KILLS"
  [[ $filter == *InPlace* ]] && kills="$KAVIX_CRASH_IN_PLACE_KILLS"
  echo "[crash figures] seed 7: kills $kills (mid-iteration 1), files found broken $broken, files holding a partly stored iteration 1, stale temporary files seen $seen, cleaned by the next store 2; torn by an in-place write 0 (repaired from the temporary 0); settings lost $lost"
fi
echo "$verdict"
FAKE
chmod +x "$WORK/bin/linux/kavix_reliability_test"

# check_case NAME PLANTED EXPECTED_STATUS FAILED_ROW: runs the soak with the planted fault.
check_case() {
  case_name="$1"
  local planted="$2" expected="$3" row="$4"
  local output="$WORK/$case_name.out"
  PLANTED="$planted" SOAK_FUZZ_BIN="$WORK/bin/fuzz" SOAK_LINUX_BIN="$WORK/bin/linux" \
    "$SOAK" --no-build --platforms linux --seconds 1 --cpus 0 --kills 5 --in-place-kills 3 \
    --race-seconds 1 --progress 1 --work "$WORK/soak-$case_name" >"$output" 2>&1
  local status=$?
  checks=$((checks + 1))
  [[ $status -eq $expected ]] || fail "exit code $status, expected $expected: $(tail -n 12 "$output")"
  checks=$((checks + 1))
  grep -q '^==== soak totals' "$output" || fail "no totals table: $(tail -n 5 "$output")"
  if [[ -n $row ]]; then
    checks=$((checks + 1))
    grep -qE "^$row +linux +(FAILED|SKIPPED)" "$output" || fail "no failed row '$row': $(cat "$output")"
  else
    checks=$((checks + 1))
    [[ $(grep -cE ' linux +passed ' "$output") -eq 6 ]] || fail "not every row passed: $(cat "$output")"
  fi
  # The tests ran from the run's own copies, never from the build folder.
  checks=$((checks + 1))
  [[ -s "$WORK/soak-$case_name/ran" ]] && ! grep -qv "^$WORK/soak-$case_name/runs/[^/]*/programs/linux/" \
    "$WORK/soak-$case_name/ran" || fail "the tests ran from: $(cat "$WORK/soak-$case_name/ran" 2>&1)"
}

check_case clean "" 0 ""
check_case fuzzer_crash crash 1 "xml_parse fuzzer"
check_case store_folder_left stale 1 "store fuzzer"
check_case broken_file broken 1 "crash kills"
check_case lost_setting lost 1 "crash kills"
check_case seedless_reader seedless 1 "race"
check_case skipped_test skip 1 "crash kills"

# A wrong command line is refused before anything runs.
case_name=usage
"$SOAK" --seconds soon >/dev/null 2>&1
status=$?
checks=$((checks + 1))
[[ $status -eq 2 ]] || fail "--seconds soon: exit code $status, expected 2"
# A second run in a work folder that a run is using is refused, before it builds or runs anything.
case_name=busy_work_folder
mkdir -p "$WORK/soak-busy"
(
  flock 9
  PLANTED="" SOAK_FUZZ_BIN="$WORK/bin/fuzz" SOAK_LINUX_BIN="$WORK/bin/linux" \
    "$SOAK" --no-build --platforms linux --seconds 1 --cpus 0 --work "$WORK/soak-busy" \
    >"$WORK/busy.out" 2>&1
  echo $? >"$WORK/busy.status"
) 9>"$WORK/soak-busy/lock"
checks=$((checks + 1))
[[ $(cat "$WORK/busy.status") -eq 2 ]] && grep -q 'another run is using' "$WORK/busy.out" &&
  [[ ! -e "$WORK/soak-busy/runs" ]] || fail "status $(cat "$WORK/busy.status"): $(cat "$WORK/busy.out")"
"$SOAK" --help >"$WORK/help.out" 2>&1
status=$?
checks=$((checks + 1))
[[ $status -eq 0 ]] && grep -q -- '--cpus LIST' "$WORK/help.out" || fail "--help: exit $status"

echo "soak script: $checks checks, $failures failed"
[[ $failures -eq 0 ]]
