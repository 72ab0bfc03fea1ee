#!/usr/bin/env bash
# demo.sh: builds the filter and drawview, authors the example drawings and renders
# them to out/ as SVG, PNG and PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh core
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
view=build/release/tools/drawview/drawview
mkdir -p out
for format in svg png pdf; do
    "$view" render --jobs "$(nproc)" --format "$format" -o out build/release/examples/*.sgf
done
echo "The example drawings, authored from examples/*.src, are in $(pwd)/out:"
ls out | sed 's/^/  /'
echo "Dump one with:   $view dump build/release/examples/house.sgf"
echo "Author one with: $view make examples/house.src -o house.sgf"
