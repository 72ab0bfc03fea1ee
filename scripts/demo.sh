#!/usr/bin/env bash
# demo.sh: builds the filter and drawview, authors the example drawings and renders
# them to out/ as SVG, PNG and PDF, saying each step as it goes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
say() { echo "demo.sh: $*"; }
say "checking the Debian packages the build needs"
scripts/deps.sh core
say "configuring a Release build in build/release"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_TESTS=OFF >/dev/null
say "building the filter, drawview and the example drawings with $jobs jobs"
cmake --build build/release -j "$jobs" >/dev/null
view=build/release/tools/drawview/drawview
mkdir -p out
for format in svg png pdf; do
    say "rendering the examples as ${format^^}"
    "$view" render --jobs "$jobs" --format "$format" -o out build/release/examples/*.sgf
done
echo "The example drawings, authored from examples/*.src, are in $(pwd)/out:"
ls out | sed 's/^/  /'
echo "Dump one with:   $view dump build/release/examples/house.sgf"
echo "Author one with: $view make examples/house.src -o house.sgf"
