#!/usr/bin/env bash
# deb_test.sh: builds the Debian packages and checks that each holds its files.
#   deb_test.sh BUILD_DIR [drawview|""] [pixbuf|""] [python|""]
set -euo pipefail
build=$1
with_tool=${2:-}
with_loader=${3:-}
with_python=${4:-}
dir="$build/packages"
# Packages of an earlier version left in the folder would be taken for this build's.
rm -f "$dir"/*.deb
# CPack's progress goes to stderr; it is shown only when packaging fails.
log=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$log"; exit 1; }
version=$(dpkg-deb -f "$(ls "$dir"/libdrawfilter1_*.deb)" Version)

passed=0 failed=0
scripts() { # deb, the maintainer scripts it has, in the order postinst postrm preinst prerm
    local found
    found=$(dpkg-deb -I "$1" | sed -n -E 's/^ +[0-9]+ bytes, +[0-9]+ lines +\* +(postinst|postrm|preinst|prerm) .*/\1/p' |
        sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$found" = "$2" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1)); echo "FAILED: $(basename "$1") has the scripts '$found', not '$2'"
    fi
}
holds() { # package-glob, path-pattern...
    local deb
    deb=$(ls "$dir"/$1_*.deb 2>/dev/null | head -n 1)
    if [ -z "$deb" ]; then
        failed=$((failed + 1)); echo "FAILED: no package $1"; return
    fi
    local list
    list=$(dpkg-deb -c "$deb")
    shift
    for pattern in "$@"; do
        if printf '%s\n' "$list" | grep -q -E "$pattern"; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1)); echo "FAILED: $(basename "$deb") lacks $pattern"
        fi
    done
}

holds libdrawfilter1 '\./usr/lib/[^ ]*libdrawfilter\.so\.1\.1\.0$' \
    '\./usr/lib/[^ ]*libdrawfilter\.so\.1 -> libdrawfilter\.so\.1\.1\.0$' \
    '\./usr/share/doc/drawfilter/LICENSE$'
holds libdrawfilter-dev '\./usr/include/drawfilter/drawfilter\.h$' \
    '\./usr/include/drawfilter/items\.h$' \
    '\./usr/lib/[^ ]*cmake/drawfilter/drawfilterConfig\.cmake$' \
    '\./usr/lib/[^ ]*cmake/drawfilter/drawfilterConfigVersion\.cmake$' \
    '\./usr/lib/[^ ]*pkgconfig/drawfilter\.pc$' \
    '\./usr/lib/[^ ]*libdrawfilter\.so -> libdrawfilter\.so\.1$'
if [ "$with_tool" = drawview ]; then
    holds drawview '\./usr/bin/drawview$' '\./usr/share/man/man1/drawview\.1\.gz$' \
        '\./usr/share/bash-completion/completions/drawview$' \
        '\./usr/lib/[^ ]*drawfilter/libdrawodg\.so$'
    # The page is gzipped as Debian installs manual pages, and it is the page of the tree.
    deb=$(ls "$dir"/drawview_*.deb)
    work=$(mktemp -d)
    dpkg-deb -x "$deb" "$work"
    if gzip -dc "$work/usr/share/man/man1/drawview.1.gz" | cmp -s - "$(dirname "$0")/../../tools/drawview/drawview.1"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1)); echo "FAILED: drawview.1.gz is not the manual page"
    fi
    rm -rf "$work"
fi
if [ "$with_loader" = pixbuf ]; then
    holds drawfilter-pixbuf-loader \
        '\./usr/lib/[^ ]*gdk-pixbuf-2\.0/2\.10\.0/loaders/libpixbufloader-sgf\.so$' \
        '\./usr/share/mime/packages/structured-graphics\.xml$' \
        '\./usr/share/thumbnailers/structured-graphics\.thumbnailer$' \
        '\./usr/share/drawfilter/structured-graphics\.magic$'
    loader=$(ls "$dir"/drawfilter-pixbuf-loader_*.deb)
    # The file triggers of gdk-pixbuf and shared-mime-info do their updates; only file(1)'s
    # /etc/magic takes scripts, and no postrm, which would leave a config-files state.
    scripts "$loader" "postinst prerm"
    if dpkg-deb -f "$loader" Depends | grep -q -F "libdrawfilter1 (= $version)"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1)); echo "FAILED: the loader package depends on: $(dpkg-deb -f "$loader" Depends)"
    fi
fi
if [ "$with_python" = python ]; then
    holds python3-drawfilter '\./usr/lib/python3/dist-packages/drawfilter/__init__\.py$' \
        '\./usr/lib/python3/dist-packages/drawfilter/_native\.cpython-[^ ]*\.so$' \
        '\./usr/lib/python3/dist-packages/drawfilter/_native\.pyi$'
    # The module loads the installed library, so it must be that very version.
    deb=$(ls "$dir"/python3-drawfilter_*.deb | head -n 1)
    if dpkg-deb -f "$deb" Depends | grep -q "libdrawfilter1 (= $version)"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1)); echo "FAILED: python3-drawfilter does not depend on libdrawfilter1 (= $version)"
    fi
    if dpkg-deb -c "$deb" | grep -q 'libdrawfilter\.so'; then
        failed=$((failed + 1)); echo "FAILED: the Python package carries its own filter library"
    fi
fi
# ldconfig runs through libc-bin's trigger: the library has no scripts, so a remove leaves
# nothing, and its shlibs file lets packages built against it depend on it.
library=$(ls "$dir"/libdrawfilter1_*.deb)
scripts "$library" ""
if [ "$(dpkg-deb -I "$library" triggers 2>/dev/null)" = "activate-noawait ldconfig" ]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1)); echo "FAILED: the library does not activate the ldconfig trigger"
fi
if dpkg-deb -I "$library" shlibs 2>/dev/null | grep -q -x "libdrawfilter 1 libdrawfilter1 (>= ${version%-*})"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1)); echo "FAILED: the library's shlibs: $(dpkg-deb -I "$library" shlibs 2>&1)"
fi
# Every package: its copyright and changelog where Debian looks, and no lintian error.
for deb in "$dir"/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    holds "$name" "\./usr/share/doc/$name/copyright\$" "\./usr/share/doc/$name/changelog\.Debian\.gz\$"
done
if command -v lintian >/dev/null; then
    errors=$(lintian "$dir"/*.deb 2>/dev/null | grep '^E: ' || true)
    if [ -z "$errors" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1)); echo "FAILED: lintian:"; echo "$errors"
    fi
else
    echo "lintian is not installed (scripts/deps.sh all installs it): its check is left out"
fi
# The development package must not carry the library itself, nor the library the header.
if dpkg-deb -c "$(ls "$dir"/libdrawfilter-dev_*.deb)" | grep -q 'libdrawfilter\.so\.1\.1\.0'; then
    failed=$((failed + 1)); echo "FAILED: the development package holds the library"
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
