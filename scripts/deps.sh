#!/usr/bin/env bash
# deps.sh: installs the Debian packages that the builds and tests need (as root),
# or says exactly which are missing.
#   scripts/deps.sh [core|tests|all]
set -euo pipefail
what=${1:-all}

core=(cmake ninja-build g++ googletest pkgconf libcairo2-dev libcli11-dev fonts-dejavu-core libgdk-pixbuf-2.0-dev)
tests=(g++-multilib g++-mingw-w64-i686 wine wine32 dpkg-dev librsvg2-bin libxml2-utils clang libclang-rt-14-dev valgrind libgdk-pixbuf2.0-bin libglib2.0-bin shared-mime-info file lintian)
# The Python package: the module (pybind11), the batch conversion (Dask, fsspec, tqdm), pytest,
# and pip's route into a virtual environment.
python=(pybind11-dev python3-pybind11 python3-dev python3-distributed python3-fsspec python3-tqdm
    python3-pytest python3-venv python3-pip python3-setuptools)
packages=("${core[@]}")
if [ "$what" != core ]; then
    packages+=("${tests[@]}" "${python[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    # wine32 and the multilib packages are i386 or arch-independent; ask dpkg by name.
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        if ! dpkg-query -W -f='${Status}' "$p:i386" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q '^wine32$'; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
