#!/usr/bin/env bash
# desktop_test.sh: the desktop's own tools on drawings, as a session runs them: the
# thumbnailer entry through gdk-pixbuf-thumbnailer, GIO's type guess from a MIME database
# made in a temporary data directory, and file(1) with the magic fragment.
#   desktop_test.sh SOURCE_DIR EXAMPLES_DIR
# GDK_PIXBUF_MODULE_FILE names the test loaders cache; PIXBUF_TEST_PRELOAD, when set, is
# preloaded into the tools (a module built under AddressSanitizer).
set -euo pipefail
source=$1 examples=$2
data=$source/tools/pixbuf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() { # name, expected, actual
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $1: expected '$2', got '$3'"
    fi
}

# The drawings and the game records that share their extension. The second record has no
# file-format property, so no magic of its own speaks for it.
cp "$examples/house.sgf" "$work/house.sgf"
cp "$examples/house.sgf" "$work/x.sgf"
cp "$examples/house.sgf" "$work/x.bin"
cp "$examples/text-rle.sgf" "$work/rle.sgf"
printf '(;FF[4]GM[1]SZ[19];B[pd];W[dp])\n' >"$work/game.sgf"
printf '(;GM[1]SZ[9];B[ee];W[cc])\n' >"$work/game-plain.sgf"

# --- The thumbnailer entry, run as a file manager runs it ---------------------------------
exec_line=$(sed -n 's/^Exec=//p' "$data/structured-graphics.thumbnailer")
thumb=${exec_line//%s/256}
thumb=${thumb//%u/file://$work/house.sgf}
thumb=${thumb//%o/$work/thumb.png}
# shellcheck disable=SC2086 # the entry's command line, split as the desktop splits it
ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD="${PIXBUF_TEST_PRELOAD:-}" $thumb
png_size() { # the width and height in a PNG's header
    /usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}
check "thumbnail of 256 pixels" 256x192 "$(png_size "$work/thumb.png")"
grep -q '^MimeType=image/x-structured-graphics;$' "$data/structured-graphics.thumbnailer" &&
    passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED: thumbnailer MIME type"; }

# --- The MIME type, by magic and by name --------------------------------------------------
"$(dirname "$0")/make_mime.sh" "$data/structured-graphics.xml" "$work/data"
type_of() {
    XDG_DATA_DIRS="$work/data" XDG_DATA_HOME="$work/none" GIO_USE_VFS=local \
        gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
check "drawing called x.sgf" image/x-structured-graphics "$(type_of "$work/x.sgf")"
check "drawing called x.bin" image/x-structured-graphics "$(type_of "$work/x.bin")"
check "run-length drawing" image/x-structured-graphics "$(type_of "$work/rle.sgf")"
check "game record with its magic" application/x-go-sgf "$(type_of "$work/game.sgf")"
check "game record without magic" application/x-go-sgf "$(type_of "$work/game-plain.sgf")"

# --- file(1) ------------------------------------------------------------------------------
magic=$data/structured-graphics.magic
check "file: plain bodies" "Structured Graphics Format drawing, plain bodies" \
    "$(file -b -m "$magic" "$work/x.bin")"
check "file: run-length bodies" "Structured Graphics Format drawing, run-length encoded bodies" \
    "$(file -b -m "$magic" "$work/rle.sgf")"
check "file: MIME type" image/x-structured-graphics "$(file -b --mime-type -m "$magic" "$work/x.sgf")"
case $(file -b -m "$magic" "$work/game.sgf") in
*Structured*) failed=$((failed + 1)); echo "FAILED: file takes a game record for a drawing" ;;
*) passed=$((passed + 1)) ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
