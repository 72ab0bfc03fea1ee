#!/usr/bin/env bash
# kit_test.sh: builds the Windows kit, compiles the embedding example against it the
# way a host developer would, and runs it under wine on a sample drawing.
#   kit_test.sh BUILD_DIR SOURCE_DIR SAMPLE_FILE_EXE
set -euo pipefail
build=$1 source=$2 sample_tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP >/dev/null)
kit=$(ls "$build"/packages/drawfilter-*-win32.zip | head -n 1)
(cd "$work" && cmake -E tar xf "$kit")
root=$(ls -d "$work"/drawfilter-*-win32)

passed=0 failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
for f in bin/drawfilter.dll lib/drawfilter.def lib/libdrawfilter.dll.a \
    include/drawfilter/drawfilter.h include/drawfilter/items.h examples/embed/embed.c; do
    check "kit holds $f" test -f "$root/$f"
done

# Link once against the mingw import library and once against one made from the
# module-definition file, as any toolchain would.
check "compile against the import library" i686-w64-mingw32-gcc -O2 -o "$work/embed.exe" \
    "$root/examples/embed/embed.c" -I"$root/include" -L"$root/lib" -ldrawfilter
check "import library from the .def file" i686-w64-mingw32-dlltool -d "$root/lib/drawfilter.def" \
    -l "$work/fromdef.a" -D drawfilter.dll
check "compile against the .def import library" i686-w64-mingw32-gcc -O2 -o "$work/embed2.exe" \
    "$root/examples/embed/embed.c" -I"$root/include" "$work/fromdef.a"
cp "$root/bin/drawfilter.dll" "$work/"
wine "$sample_tool" "$work/sample.sgf" </dev/null
for exe in embed embed2; do
    check "$exe runs under wine" sh -c "cd '$work' && wine ./$exe.exe sample.sgf </dev/null | tr -d '\r' >$exe.txt"
    check "$exe counts" diff -u "$source/tests/packaging/expected_counts.txt" "$work/$exe.txt"
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
