#!/usr/bin/env bash
# install_test.sh: installs the library and the loader into a temporary prefix and uses the
# installed module from there: the prefix's own loaders directory, the filter found through
# the module's run path alone, the loaders cache made by gdk-pixbuf-query-loaders.
#   install_test.sh BUILD_DIR QUERY_LOADERS EXAMPLES_DIR
set -euo pipefail
build=$1 query=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Staged under DESTDIR as a package build stages it, so that nothing, even a module
# directory that came out absolute, reaches the system; the tree is used where it lies.
prefix=/opt/drawfilter
for component in library pixbuf; do
    DESTDIR=$work/stage cmake --install "$build" --prefix "$prefix" --component $component >/dev/null
done
prefix=$work/stage$prefix

passed=0 failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
moduledir=$(dirname "$(find "$prefix" -name libpixbufloader-sgf.so | head -n 1)")
check "module under the prefix's libdir" \
    sh -c "case '$moduledir' in '$prefix'/lib*/gdk-pixbuf-2.0/2.10.0/loaders) exit 0;; esac; exit 1"
check "MIME type" test -f "$prefix/share/mime/packages/structured-graphics.xml"
check "thumbnailer entry" test -f "$prefix/share/thumbnailers/structured-graphics.thumbnailer"
check "magic fragment" test -f "$prefix/share/drawfilter/structured-graphics.magic"

GDK_PIXBUF_MODULEDIR=$moduledir "$query" >"$work/loaders.cache"
check "query-loaders lists the installed module" grep -q "\"$moduledir/libpixbufloader-sgf.so\"" "$work/loaders.cache"
mkdir -p "$work/data/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/structured-graphics.xml" \
    "$work/data/mime/packages/"
update-mime-database "$work/data/mime" >/dev/null
# No library path: the module reaches the installed filter through $ORIGIN.
env -u LD_LIBRARY_PATH GDK_PIXBUF_MODULE_FILE="$work/loaders.cache" XDG_DATA_DIRS="$work/data" \
    XDG_DATA_HOME="$work/none" gdk-pixbuf-thumbnailer -s 128 "$examples/house.sgf" "$work/t.png"
check "thumbnail through the installed module" sh -c "head -c 24 '$work/t.png' | od -An -tx1 | tr -d ' \n' | grep -q '0000008000000060\$'"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
