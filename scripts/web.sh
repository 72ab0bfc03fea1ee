#!/usr/bin/env bash
# web.sh: the web viewer: the filter and drawview's renderer in WebAssembly, and its page.
#   scripts/web.sh build               the wasm libraries (once, cached) and the modules
#   scripts/web.sh test [NATIVE_BUILD] build, then hold the modules and the page in headless
#                                      Chromium to native drawview (default build/linux-x86_64)
#   scripts/web.sh serve [PORT]        build, then serve the page on 127.0.0.1 (default 8022)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-}
site=build/web/web/site

build() {
    scripts/deps.sh web
    web/build.sh all
}

case $what in
build)
    build
    ;;
test)
    native=${2:-build/linux-x86_64}
    [ -x "$native/tools/drawview/drawview" ] ||
        { echo "web.sh: no native drawview in $native (build that tree first)" >&2; exit 2; }
    start=$SECONDS
    build
    echo "== web: the modules against native drawview (Node $(node --version))"
    node web/tests/node_test.js "$native" build/web .
    echo "== web: the page in headless Chromium"
    # selenium is Debian's, so Debian's own Python, whatever python3 is first on the path.
    /usr/bin/python3 web/tests/browser_test.py "$native" build/web
    echo "== web: passed in $((SECONDS - start)) s"
    ;;
serve)
    port=${2:-8022}
    build
    # The examples, for ?src=drawings/house.sgf, where a native build has authored them.
    for native in build/linux-x86_64 build/rel; do
        if [ -d "$native/examples" ]; then
            mkdir -p "$site/drawings"
            cp "$native"/examples/*.sgf "$site/drawings/"
            break
        fi
    done
    echo "web: http://127.0.0.1:$port/index.html (the loopback only; Ctrl-C ends it)"
    exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
    ;;
*)
    echo "usage: scripts/web.sh build | test [NATIVE_BUILD] | serve [PORT]" >&2
    exit 2
    ;;
esac
