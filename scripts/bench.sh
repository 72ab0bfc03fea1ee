#!/usr/bin/env bash
# bench.sh: builds the benchmarks in Release and runs them: the filter against the reading and
# decoding floors for every drawing family, the scaling with the drawing's size, and the
# filter's memory and allocations. Not part of the tests.
#
#   scripts/bench.sh                  every benchmark, three repetitions each
#   scripts/bench.sh ARGS...          Google Benchmark arguments instead, e.g.
#                                     --benchmark_filter=points
#   scripts/bench.sh convert [ARGS]   the Python batch conversion on a local Dask cluster
#                                     against drawview render --jobs N (bench/convert_bench.py)
#
# The benchmarks run on one thread, pinned to one core when taskset is there (BENCH_CPU,
# default 2); the build uses at most BENCH_JOBS cores (default 4). Quote the ratios in the
# table at the end: the absolute figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
jobs=${BENCH_JOBS:-4}
if [ "${1:-}" = convert ]; then
    shift
    cmake -S . -B build/bench-python -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_PYTHON=ON \
        -DDRAWFILTER_TESTS=OFF >/dev/null
    cmake --build build/bench-python -j "$jobs" --target drawview drawfilter_python drawview_examples
    exec /usr/bin/python3 bench/convert_bench.py build/bench-python "$@"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_BENCH=ON \
    -DDRAWFILTER_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target filter_bench

args=("$@")
if [ ${#args[@]} -eq 0 ]; then
    args=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
fi
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${BENCH_CPU:-2}")
fi
"${pin[@]}" "$build/bench/filter_bench" "${args[@]}"
