#!/usr/bin/env bash
# drawview_outputs.sh: writes drawview's outputs over the examples and the fuzz corpora into
# one folder, so that two builds can be compared byte for byte (diff -r OUT1 OUT2).
#   drawview_outputs.sh BUILD_DIR OUT_DIR
# Every source of examples/ and fuzz/corpus/make_source is made plain and run-length
# encoded; every drawing made so, and every input of fuzz/corpus/{render,stream,host_cycle}
# and fuzz/regressions (host-cycle inputs without their 12 script bytes), is dumped as
# text, JSON, raw, raw JSON and in slices with a resumed position, and rendered to SVG
# and PNG. Each output keeps the command's messages and exit status. Commands run inside
# OUT_DIR on relative names, so that the messages do not depend on where it lies.
set -uo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
drawview=$(realpath "$1")/tools/drawview/drawview
out=$2
jobs=${JOBS:-4}
[ -x "$drawview" ] || { echo "no drawview in $1" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/src" "$out/make" "$out/in" "$out/res"
cp "$source"/examples/*.src "$source"/fuzz/corpus/make_source/* "$out/src/"
for d in render stream host_cycle; do
    for f in "$source"/fuzz/corpus/$d/* "$source"/fuzz/regressions/$d/*; do
        [ -f "$f" ] || continue
        if [ $d = host_cycle ]; then
            tail -c +13 "$f" >"$out/in/$d.$(basename "$f")"
        else
            cp "$f" "$out/in/$d.$(basename "$f")"
        fi
    done
done
cd "$out"
export drawview
make_one() {
    local n=$1
    "$drawview" make "src/$n" -o "make/$n.sgf" >"make/$n.log" 2>&1
    echo "status $?" >>"make/$n.log"
    "$drawview" make "src/$n" --rle -o "make/$n.rle.sgf" >"make/$n.rle.log" 2>&1
    echo "status $?" >>"make/$n.rle.log"
}
draw_one() {
    local f=$1 r=res/$(basename "$1")
    run() { # output, arguments...
        local o=$1
        shift
        "$drawview" "$@" >"$o" 2>&1
        echo "status $?" >>"$o"
    }
    run "$r.txt" dump "$f"
    run "$r.json" dump --json "$f"
    run "$r.raw" dump --raw "$f"
    run "$r.rawjson" dump --raw --json "$f"
    run "$r.resume" dump --stop-every 2 --resume 2 "$f"
    run "$r.svg.log" render "$f" -o "$r.svg"
    run "$r.png.log" render "$f" --width 96 -o "$r.png"
}
export -f make_one draw_one
ls src | xargs -P "$jobs" -I{} bash -c 'make_one "$1"' _ {}
for f in make/*.sgf; do cp "$f" "in/made.$(basename "$f")"; done
ls -d in/* | xargs -P "$jobs" -I{} bash -c 'draw_one "$1"' _ {}
echo "$(ls src | wc -l) sources made, $(ls in | wc -l) drawings dumped and rendered into $out"
