#!/usr/bin/env bash
# Runs the benchmarks and prints the table of ratios: builds the native preset, runs
# kavix_bench (medians of several repetitions), times the first parse and open in fresh
# processes (the cold heap), then prints the table (also left in build/bench/table.md) and
# draws the throughput chart docs/performance.svg with gnuplot.
#
#   KAVIX_BENCH_REPETITIONS  repetitions of each benchmark (default 5)
#   KAVIX_BENCH_MIN_TIME     seconds each repetition runs at least (default 0.2)
#   KAVIX_BENCH_FILTER       regular expression of the benchmarks to run (default all)
#   KAVIX_BENCH_COLD_RUNS    fresh processes per cold figure (default 5; 0 skips them)
#   KAVIX_BENCH_CPU          CPU to pin the runs to with taskset (default none)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly ROOT="$PWD"
readonly REPETITIONS="${KAVIX_BENCH_REPETITIONS:-5}"
readonly MIN_TIME="${KAVIX_BENCH_MIN_TIME:-0.2}"
readonly FILTER="${KAVIX_BENCH_FILTER:-.}"
readonly COLD_RUNS="${KAVIX_BENCH_COLD_RUNS:-5}"
readonly OUT="$ROOT/build/bench"

scripts/install-deps.sh >/dev/null
cmake --preset linux >/dev/null
cmake --build build/linux --target kavix_bench >/dev/null

pin=()
[[ -n ${KAVIX_BENCH_CPU:-} ]] && pin=(taskset -c "$KAVIX_BENCH_CPU")
bench=("${pin[@]}" "$ROOT/build/linux/bin/kavix_bench")

mkdir -p "$OUT" "$ROOT/docs"
# Files are saved in the build folder (its disk) and under /dev/shm (a tmpfs).
export KAVIX_BENCH_DIR="$OUT/files"
"${bench[@]}" --benchmark_filter="$FILTER" --benchmark_repetitions="$REPETITIONS" \
  --benchmark_min_time="$MIN_TIME" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_out="$OUT/results.json" \
  --benchmark_out_format=json >"$OUT/console.txt"

: >"$OUT/cold.tsv"
for ((run = 0; run < COLD_RUNS; ++run)); do
  for endpoints in 10 100 1000 10000 100000 400000; do
    for what in ours old pugixml tinyxml2 pugixml-file open; do
      echo "$what $endpoints $("${bench[@]}" --cold "$what" "$endpoints")" >>"$OUT/cold.tsv"
    done
  done
done

python3 bench/report.py "$OUT/results.json" "$OUT/cold.tsv" "$OUT" "$REPETITIONS"

gnuplot <<PLOT
set terminal svg size 800,500 dynamic font "sans,12"
set output "$ROOT/docs/performance.svg"
set title "Parse throughput against file size (document text, tree freed)"
set xlabel "file size (bytes)"
set ylabel "MB/s"
set logscale x
set key top left
set grid
plot "$OUT/throughput.dat" using 1:2 with linespoints title "ours", \
     "" using 1:3 with linespoints title "pugixml", \
     "" using 1:4 with linespoints title "tinyxml2", \
     "" using 1:5 with linespoints title "old parser"
PLOT
echo "bench: chart written to docs/performance.svg; table in build/bench/table.md"
