#!/usr/bin/env bash
# bench.sh: builds the benchmarks in Release and runs them: the filter against the reading and
# decoding floors for every drawing family in every coding (plain, run-length, dense
# run-length), the scaling with the drawing's size, and the filter's memory and allocations.
# Not part of the tests.
#
#   scripts/bench.sh                  the table, from BENCH_ROUNDS interleaved rounds (default
#                                     7, at least 5): each round runs every drawing's filter and
#                                     floor back to back, and the table gives the medians;
#                                     then drawview's render cost per input KB (render_bench)
#   scripts/bench.sh --only=points    the same for the drawings whose name holds "points"
#   scripts/bench.sh --delivery       for each plain drawing, the delivery floor (what
#                                     delivering its items through the host costs before any
#                                     field is read) and the filter, against the read floor
#   scripts/bench.sh --benchmark_...  Google Benchmark's own runs instead, e.g.
#                                     --benchmark_filter=points (no table)
#   scripts/bench.sh convert [ARGS]   the Python batch conversion on a local Dask cluster
#                                     against drawview render --jobs N (bench/convert_bench.py)
#   scripts/bench.sh web [ARGS]       drawview's renderer in WebAssembly (Node) against the same
#                                     renderer native, on the examples and generated drawings
#                                     (bench/web_bench.py; builds the web modules first)
#   scripts/bench.sh compare [ARGS]   drawview's whole-process PNG render against rsvg-convert on
#                                     drawview's own SVG, and with --resvg DIR against resvg in
#                                     Node (bench/render_compare.py)
#   scripts/bench.sh png [RUNS [ONLY]] the PNG writer's deflate against zlib's level 3 on the
#                                     same rows, ns a pixel and bytes (bench/png_bench.cpp)
#
# The benchmarks run on one thread, pinned to one core when taskset is there (BENCH_CPU,
# default 2); the build uses at most BENCH_JOBS cores (default 4). Quote the ratios in the
# table: the absolute figures depend on the machine.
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
if [ "${1:-}" = compare ]; then
    shift
    cmake -S . -B build/bench-python -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_PYTHON=ON \
        -DDRAWFILTER_TESTS=OFF >/dev/null
    cmake --build build/bench-python -j "$jobs" --target drawview drawview_examples
    exec /usr/bin/python3 bench/render_compare.py build/bench-python --cpu "${BENCH_CPU:-2}" "$@"
fi
if [ "${1:-}" = web ]; then
    shift
    cmake -S . -B build/bench-python -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_PYTHON=ON \
        -DDRAWFILTER_TESTS=OFF >/dev/null
    cmake --build build/bench-python -j "$jobs" --target drawview drawfilter_python drawview_examples
    scripts/web.sh build
    pin=()
    command -v taskset >/dev/null && pin=(taskset -c "${BENCH_CPU:-2}")
    exec "${pin[@]}" /usr/bin/python3 bench/web_bench.py build/bench-python build/web "$@"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_BENCH=ON \
    -DDRAWFILTER_TESTS=OFF >/dev/null
if [ "${1:-}" = png ]; then
    shift
    cmake --build "$build" -j "$jobs" --target png_bench drawfilter
    pin=()
    command -v taskset >/dev/null && pin=(taskset -c "${BENCH_CPU:-2}")
    exec "${pin[@]}" "$build/bench/png_bench" "$PWD" "$@"
fi
targets=(filter_bench)
if cmake --build "$build" --target help | grep -w render_bench >/dev/null; then
    targets+=(render_bench)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

args=("$@")
google=0 # 1: the arguments already say how to run
for arg in "${args[@]}"; do
    case $arg in --benchmark_* | --rounds=*) google=1 ;; esac
done
if [ $google -eq 0 ]; then
    args+=("--rounds=${BENCH_ROUNDS:-7}")
fi
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${BENCH_CPU:-2}")
fi
"${pin[@]}" "$build/bench/filter_bench" "${args[@]}"
if [ $# -eq 0 ] && [ -x "$build/bench/render_bench" ]; then
    "${pin[@]}" "$build/bench/render_bench"
fi
