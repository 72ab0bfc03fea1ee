#!/usr/bin/env bash
# test.sh: builds the filter for every target and runs every test:
#   x86-64 Linux with AddressSanitizer and UndefinedBehaviorSanitizer,
#   i386 Linux (-m32) with the same sanitizers,
#   x86-64 Linux without sanitizers (also installs and packages, and builds the Python
#   package, whose pytest suite and pip install run there),
#   the 32-bit Windows DLL (mingw-w64), tested under wine,
# the web viewer's WebAssembly modules and page against the x86-64 drawview (Node and
# headless Chromium), valgrind over the unit tests of the plain build, and a bounded run of
# every fuzz target (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh all

jobs=${JOBS:-$(nproc)}  # JOBS caps the parallelism on a shared machine
build() { # name, cmake arguments...
    local name=$1
    shift
    cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs"
}
run() { # name
    echo "== tests: $1"
    ctest --test-dir "build/$1" -j "$jobs" --output-on-failure --no-tests=error
}

build linux-x86_64-asan -DCMAKE_BUILD_TYPE=Debug -DDRAWFILTER_SANITIZE=ON
build linux-i386-asan -DCMAKE_BUILD_TYPE=Debug -DDRAWFILTER_SANITIZE=ON -DDRAWFILTER_DRAWVIEW=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-i386.cmake
build linux-x86_64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DDRAWFILTER_PYTHON=ON
build windows-i686 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake

# Wine makes its prefix once here, so that parallel tests do not race to create it.
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1

run linux-x86_64-asan
run linux-i386-asan
run linux-x86_64
run windows-i686
echo "== web viewer"
scripts/web.sh test build/linux-x86_64
echo "== fuzzing: a bounded run of every target"
scripts/fuzz.sh smoke
echo "== all targets passed"
