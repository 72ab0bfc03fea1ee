#!/usr/bin/env bash
# odg_module_test.sh: the ODG writer is a module of its own, loaded on the first ODG render:
# drawview does not link the document generator's libraries; an ODG renders from the build
# tree and from an installed tree alike; without the module an ODG render fails naming the
# module's file, leaves no output, and the other formats still render.
#   odg_module_test.sh BUILD_DIR DRAWVIEW DRAWING INSTALLED_MODULE
set -uo pipefail
build=$1 drawview=$2 drawing=$3 installed_module=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

needed=$(readelf -d "$drawview" | grep NEEDED)
check "drawview needs none of the generator's libraries" \
    sh -c "! echo '$needed' | grep -E 'odfgen|revenge|xml2|icu|lzma'"

check "build tree: odg" "$drawview" render "$drawing" -o "$work/build.odg"
check "build tree: fodg" "$drawview" render "$drawing" -o "$work/build.fodg"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component library >/dev/null
cmake --install "$build" --prefix "$prefix" --component drawview >/dev/null
module=$(find "$prefix" -name libdrawodg.so)
check "the install carries the module" test -n "$module"
check "installed: odg" "$prefix/bin/drawview" render "$drawing" -o "$work/installed.odg"
check "installed: the same bytes" cmp "$work/build.odg" "$work/installed.odg"
check "installed: fodg" "$prefix/bin/drawview" render "$drawing" -o "$work/installed.fodg"
check "installed: the same flat bytes" cmp "$work/build.fodg" "$work/installed.fodg"

# Taken away, the installed drawview finds no module: it never looks into the build tree.
# The install location configured for the build is one of the places; when a module lies
# there, this part cannot be checked here.
rm -f "$module"
if [ -e "$installed_module" ]; then
    echo "skipped the missing module: $installed_module exists"
else
    "$prefix/bin/drawview" render "$drawing" -o "$work/missing.odg" 2>"$work/missing.txt"
    status=$?
    check "missing module: the render fails" test "$status" != 0
    check "missing module: the message names the file" \
        grep -q "cannot load the ODG writer (libdrawodg.so):" "$work/missing.txt"
    check "missing module: the places tried" grep -q -F "$prefix/bin/libdrawodg.so: not found" "$work/missing.txt"
    check "missing module: no output" test ! -e "$work/missing.odg"
    check "missing module: PNG still renders" \
        "$prefix/bin/drawview" render "$drawing" -o "$work/missing.png"
    # A batch renders the other formats and reports the ODG one failed.
    "$prefix/bin/drawview" render "$drawing" --format odg -o "$work/out/" >"$work/batch.txt" 2>&1
    check "missing module: a batch fails" test $? != 0
    check "missing module: a batch says why" grep -q "libdrawodg.so" "$work/batch.txt"
    cat "$work/missing.txt"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
