#!/usr/bin/env bash
# package.sh: builds the Debian packages and the Windows kit into dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh all
jobs=$(nproc)
cmake -S . -B build/package-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DDRAWFILTER_TESTS=OFF -DDRAWFILTER_PYTHON=ON >/dev/null
cmake --build build/package-deb -j "$jobs"
(cd build/package-deb && cpack -G DEB)
cmake -S . -B build/package-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
cmake --build build/package-win32 -j "$jobs"
(cd build/package-win32 && cpack -G ZIP)
mkdir -p dist
cp build/package-deb/packages/*.deb build/package-win32/packages/*.zip dist/
ls -1 dist
