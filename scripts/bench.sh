#!/usr/bin/env bash
# bench.sh: builds the benchmarks in Release and runs them: the filter against the reading and
# decoding floors for every drawing family, the scaling with the drawing's size, and the
# filter's memory and allocations. Not part of the tests.
#
#   scripts/bench.sh                  every benchmark, three repetitions each, then
#                                     drawview's render cost per input KB (render_bench)
#   scripts/bench.sh ARGS...          Google Benchmark arguments instead, e.g.
#                                     --benchmark_filter=points (the filter's alone)
#
# The benchmarks run on one thread, pinned to one core when taskset is there (BENCH_CPU,
# default 2); the build uses at most BENCH_JOBS cores (default 4). Quote the ratios in the
# table at the end: the absolute figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
jobs=${BENCH_JOBS:-4}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_BENCH=ON \
    -DDRAWFILTER_TESTS=OFF >/dev/null
targets=(filter_bench)
if cmake --build "$build" --target help | grep -w render_bench >/dev/null; then
    targets+=(render_bench)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

args=("$@")
if [ ${#args[@]} -eq 0 ]; then
    args=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
fi
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${BENCH_CPU:-2}")
fi
"${pin[@]}" "$build/bench/filter_bench" "${args[@]}"
if [ $# -eq 0 ] && [ -x "$build/bench/render_bench" ]; then
    "${pin[@]}" "$build/bench/render_bench"
fi
