#!/usr/bin/env bash
# deps.sh: installs the Debian packages that the builds and tests need (as root),
# or says exactly which are missing.
#   scripts/deps.sh [core|tests|web|all]
set -euo pipefail
what=${1:-all}

core=(cmake ninja-build g++ googletest pkgconf libcairo2-dev libcli11-dev fonts-dejavu-core libgdk-pixbuf-2.0-dev
    librevenge-dev libodfgen-dev zlib1g-dev)
tests=(g++-multilib g++-mingw-w64-i686 wine wine32 dpkg-dev librsvg2-bin libxml2-utils clang libclang-rt-14-dev valgrind libgdk-pixbuf2.0-bin libglib2.0-bin shared-mime-info file
    libreoffice-draw-nogui poppler-utils recollcmd lintian)
# The Python package: the module (pybind11), the batch conversion (Dask, fsspec, tqdm), pytest,
# pip's route into a virtual environment, and for the cluster tests the sockets of a process
# (psutil) and a TLS certificate (openssl).
python=(pybind11-dev python3-pybind11 python3-dev python3-distributed python3-fsspec python3-tqdm
    python3-pytest python3-venv python3-pip python3-setuptools python3-psutil openssl)
# The web viewer: emscripten, the source packages' tools (dpkg-source, autotools for expat's
# configure, gperf for fontconfig's), Node, and Chromium driven by Debian's selenium.
web=(emscripten nodejs dpkg-dev autoconf automake libtool gperf patch fonts-dejavu-core
    chromium chromium-driver python3-selenium)
packages=("${core[@]}")
case $what in
core) ;;
web) packages+=("${web[@]}") ;;
*) packages+=("${tests[@]}" "${python[@]}" "${web[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    # wine32 and the multilib packages are i386 or arch-independent; ask dpkg by name.
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        if ! dpkg-query -W -f='${Status}' "$p:i386" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    fi
done
# The web build fetches Debian's source packages: apt needs a deb-src line for the same
# registry as the deb lines.
need_sources=0
if [ "$what" = web ] || [ "$what" = all ]; then
    apt-get source --print-uris -qq zlib >/dev/null 2>&1 || need_sources=1
fi
[ ${#missing[@]} -eq 0 ] && [ $need_sources = 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
    [ $need_sources = 1 ] && echo "apt has no deb-src line for Debian's source packages" >&2
    [ ${#missing[@]} -eq 0 ] && exit 1
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
if [ $need_sources = 1 ]; then
    # The deb lines' registry and suites, as source lines beside them.
    for list in /etc/apt/sources.list.d/*.sources; do
        [ -f "$list" ] && grep -q '^Types: deb$' "$list" || continue
        sed 's/^Types: deb$/Types: deb-src/' "$list" >"${list%.sources}-src.sources.tmp"
    done
    for tmp in /etc/apt/sources.list.d/*-src.sources.tmp; do
        [ -f "$tmp" ] && mv "$tmp" "${tmp%.tmp}"
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/deb-src.list
    fi
    apt-get update -qq
    [ ${#missing[@]} -eq 0 ] && exit 0
fi
echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q '^wine32$'; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
