#!/usr/bin/env bash
# Builds the fuzz targets, replays every input that ever failed (fuzz/regressions/TARGET) and
# every seed as the fuzz preset's CTest tests, then fuzzes each target for a fixed time from
# its seed corpus (fuzz/corpus/TARGET).
# The seed corpus is copied, so the repository is not changed; new failing inputs are left
# in build/fuzz/artifacts/TARGET and belong in fuzz/regressions/TARGET once fixed.
#
#   KAVIX_FUZZ_SECONDS  time per target (default 45)
#   KAVIX_FUZZ_JOBS     parallel fuzzing processes per target (default 1)
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly ROOT="$PWD"
readonly SECONDS_PER_TARGET="${KAVIX_FUZZ_SECONDS:-45}"
readonly JOBS="${KAVIX_FUZZ_JOBS:-1}"
readonly TARGETS=(xml_parse_fuzzer xml_differential_fuzzer store_fuzzer)

cmake --workflow --preset fuzz || exit 1

failed=0
for target in "${TARGETS[@]}"; do
  corpus_name=${target%_fuzzer}
  binary="$ROOT/build/fuzz/bin/$target"
  work="$ROOT/build/fuzz/run/$corpus_name"
  artifacts="$ROOT/build/fuzz/artifacts/$corpus_name/"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$artifacts"
  cp "$ROOT/fuzz/corpus/$corpus_name/"* "$work/corpus/"
  touch "$work/started"

  (cd "$work" && "$binary" -max_total_time="$SECONDS_PER_TARGET" -jobs="$JOBS" \
    -workers="$JOBS" -print_final_stats=1 -artifact_prefix="$artifacts" corpus \
    >"$work/fuzz.log" 2>&1)
  status=$?
  logs=("$work/fuzz.log")
  [[ $JOBS -gt 1 ]] && logs=("$work"/fuzz-*.log)
  runs=$(grep -h '^stat::number_of_executed_units' "${logs[@]}" | awk '{s += $2} END {print s + 0}')
  # Failing inputs of this run only: those of earlier runs stay until they are dealt with.
  crashes=$(find "$artifacts" -type f -newer "$work/started" | wc -l)
  echo "fuzz: $target ran $runs inputs in ${SECONDS_PER_TARGET}s x $JOBS, $crashes failing inputs"
  if [[ $status -ne 0 || $crashes -ne 0 ]]; then
    echo "fuzz: $target FAILED (see ${logs[*]} and $artifacts)"
    failed=1
  fi
done
exit "$failed"
