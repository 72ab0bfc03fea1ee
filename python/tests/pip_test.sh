#!/usr/bin/env bash
# pip_test.sh: installs the package with pip into a virtual environment that sees Debian's
# packages, from a copy of the tree (pip builds in place), and checks that the installed
# package loads its own filter and renders as drawview does.
#   pip_test.sh SOURCE_DIR DRAWVIEW DRAWING
set -euo pipefail
source=$1 drawview=$2 drawing=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/tree"
(cd "$source" && cp -r CMakeLists.txt include interface stream translate platform host python "$work/tree/")
mkdir -p "$work/tree/tools" && cp -r "$source/tools/encoder" "$work/tree/tools/"
rm -rf "$work/tree/python/build" "$work/tree/python/"*.egg-info

/usr/bin/python3 -m venv --system-site-packages "$work/env"
"$work/env/bin/pip" install --quiet --no-build-isolation --no-index "$work/tree/python"

"$drawview" render "$drawing" -o "$work/expected.png"
"$drawview" render "$drawing" -o "$work/expected.odg"
cd "$work"
env -u PYTHONPATH -u DRAWFILTER_LIBRARY "$work/env/bin/python" - "$drawing" "$work/expected.png" <<'PY'
import os, sys
import drawfilter
here = os.path.dirname(drawfilter.__file__)
assert here.startswith(sys.prefix), here
assert drawfilter.filter_path() == os.path.join(here, "libdrawfilter.so.1"), drawfilter.filter_path()
with open(sys.argv[2], "rb") as f:
    assert drawfilter.render(sys.argv[1], "png") == f.read()
# The ODG writer's module comes inside the package, and the engine loads it from there.
assert os.path.exists(os.path.join(here, "libdrawodg.so"))
with open(sys.argv[2][:-4] + ".odg", "rb") as f:
    assert drawfilter.render(sys.argv[1], "odg") == f.read()
print("pip install: the package loads its own filter and ODG writer and renders as drawview")
PY
