#!/usr/bin/env bash
# recipes_test.sh: the archive recipes of docs/archives.md, run as written.
#   recipes_test.sh DRAWVIEW EXAMPLES_DIR SOURCE_DIR
# recoll: a small folder indexed by recollindex with the drawview text filter, and a query
# that finds a drawing by a word of its text. Ingest: drawview check sorts whole drawings
# from damaged ones.
set -euo pipefail
drawview=$1 examples=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/docs" "$work/conf"
ln -s "$drawview" "$work/bin/drawview"
export PATH="$work/bin:$PATH"
cp "$examples/text.sgf" "$examples/house.sgf" "$work/docs/"
cp "$source/docs/recipes/recoll/mimemap" "$source/docs/recipes/recoll/mimeconf" "$work/conf/"
echo "topdirs = $work/docs" >"$work/conf/recoll.conf"
recollindex -c "$work/conf" >"$work/index.log" 2>&1 || { cat "$work/index.log"; exit 1; }
found=$(recollq -c "$work/conf" -b 'Ærøskøbing' 2>/dev/null)
[ "$found" = "file://$work/docs/text.sgf" ] || { echo "query found: '$found'"; exit 1; }
found=$(recollq -c "$work/conf" -b 'Rising' 2>/dev/null)
[ "$found" = "file://$work/docs/text.sgf" ] || { echo "query found: '$found'"; exit 1; }

mkdir -p "$work/in"
cp "$examples/house.sgf" "$work/in/house.sgf"
head -c 700 "$examples/house.sgf" >"$work/in/cut.sgf"
status=0
"$source/docs/recipes/ingest.sh" "$work/in" "$work/archive" "$work/quarantine" || status=$?
[ $status -eq 1 ] || { echo "ingest exit status $status"; exit 1; }
[ -f "$work/archive/house.sgf" ] && [ -f "$work/quarantine/cut.sgf" ] || { ls -R "$work"; exit 1; }
grep -q '"verdict":"damaged","reason":"truncated: the drawing ends at byte 700' \
    "$work/archive/verdicts.jsonl"
mkdir -p "$work/in2"
cp "$examples/text.sgf" "$work/in2/"
"$source/docs/recipes/ingest.sh" "$work/in2" "$work/archive" "$work/quarantine"
echo "recipes: recoll finds the drawing by its text; ingest quarantines the damaged one"
