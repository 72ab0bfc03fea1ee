#!/usr/bin/env bash
# install_test.sh: installs the filter into a temporary prefix, builds the embedding
# example from outside the tree through the CMake package and through pkg-config,
# and runs both on a sample drawing.
#   install_test.sh BUILD_DIR SOURCE_DIR SAMPLE_FILE_TOOL
set -euo pipefail
build=$1 source=$2 sample_tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" --component library >/dev/null
cmake --install "$build" --prefix "$work/prefix" --component development >/dev/null
"$sample_tool" "$work/sample.sgf"
libdir=$(dirname "$(find "$work/prefix" -name 'libdrawfilter.so.1' | head -n 1)")

passed=0 failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
run_example() { # build dir
    LD_LIBRARY_PATH="$libdir" "$1/embed" "$work/sample.sgf" >"$1/out.txt" &&
        diff -u "$source/tests/packaging/expected_counts.txt" "$1/out.txt"
}

cmake -S "$source/examples/embed" -B "$work/by-package" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
check "build through find_package" cmake --build "$work/by-package"
check "run the find_package build" run_example "$work/by-package"

PKG_CONFIG_PATH="$libdir/pkgconfig" cmake -S "$source/examples/embed" -B "$work/by-pkgconfig" \
    -DDRAWFILTER_USE_PKGCONFIG=ON >/dev/null
check "build through pkg-config" cmake --build "$work/by-pkgconfig"
check "run the pkg-config build" run_example "$work/by-pkgconfig"

# The versioned library: the SONAME names the major version only.
check "soname" sh -c "objdump -p '$libdir/libdrawfilter.so.1' | grep -q 'SONAME *libdrawfilter.so.1\$'"
check "development symlink" test -L "$libdir/libdrawfilter.so"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
