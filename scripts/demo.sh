#!/usr/bin/env bash
# demo.sh: builds the filter and shows what it offers a host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh core
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
lib=$(ls build/release/libdrawfilter.so.*.*.* | head -n 1)
echo "Built $lib, exporting:"
nm -D --defined-only "$lib" | awk '$2 == "T" {print "  " $3}'
echo "The public header is include/drawfilter/drawfilter.h; scripts/test.sh runs every test."
