#!/usr/bin/env bash
# package.sh: builds the Debian packages and the Windows kit into dist/.
#   scripts/package.sh [deb]   (deb: the Debian packages alone, in build/package-deb/packages)
# The Debian tree is configured with the prefix /usr, so that its libraries go to the
# multiarch directories (/usr/lib/x86_64-linux-gnu) where Debian's packages put theirs.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
scripts/deps.sh all
jobs=${JOBS:-$(nproc)}
echo "package.sh: building the Debian packages in build/package-deb"
cmake -S . -B build/package-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DDRAWFILTER_TESTS=OFF -DDRAWFILTER_PYTHON=ON >/dev/null
cmake --build build/package-deb -j "$jobs" >/dev/null
rm -f build/package-deb/packages/*.deb
# CPack's progress goes to stderr; it is shown only when packaging fails.
log=$(cd build/package-deb && cpack -G DEB 2>&1) || { echo "$log" >&2; exit 1; }
if [ "$what" = deb ]; then
    ls -1 build/package-deb/packages/*.deb
    exit 0
fi
echo "package.sh: building the Windows kit in build/package-win32"
cmake -S . -B build/package-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
cmake --build build/package-win32 -j "$jobs" >/dev/null
(cd build/package-win32 && cpack -G ZIP >/dev/null)
mkdir -p dist
cp build/package-deb/packages/*.deb build/package-win32/packages/*.zip dist/
ls -1 dist
