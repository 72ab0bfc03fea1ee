#!/usr/bin/env bash
# make_cache.sh: a loaders cache that lists the build tree's module alone, made by
# gdk-pixbuf-query-loaders as the system's cache is, so that tests load through it.
#   make_cache.sh QUERY_LOADERS MODULE OUT
# PIXBUF_TEST_PRELOAD, when set, is preloaded into the tool (a module built under
# AddressSanitizer needs its runtime in the host).
set -euo pipefail
query=$1 module=$2 out=$3
ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD="${PIXBUF_TEST_PRELOAD:-}" "$query" "$module" >"$out.tmp"
if ! grep -q '"image/x-structured-graphics"' "$out.tmp"; then
    echo "make_cache.sh: gdk-pixbuf-query-loaders does not list the module:" >&2
    cat "$out.tmp" >&2
    exit 1
fi
mv "$out.tmp" "$out"
