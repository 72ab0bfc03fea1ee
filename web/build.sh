#!/usr/bin/env bash
# build.sh: builds the web viewer's WebAssembly modules, and first the C libraries they draw with.
#   web/build.sh [deps|modules|all]      (default: all)
# The libraries (zlib, libpng, freetype, expat, fontconfig, pixman, cairo) are built from
# Debian's own source packages into a cache outside the checkout, keyed by the source
# versions, the patches in web/patches/ and this script, so only a fresh machine pays for
# them. The modules build through the project's CMake (emcmake) into build/web.
#   DRAWFILTER_WEB_CACHE  the cache's root (default /var/cache/drawfilter-web)
#   JOBS                  parallel jobs (default 6)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
what=${1:-all}
jobs=${JOBS:-6}
cache_root=${DRAWFILTER_WEB_CACHE:-/var/cache/drawfilter-web}
# A Node that is not Debian's does not look in Debian's module folder, where emscripten's
# own JS tools find acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

packages=(zlib libpng1.6 freetype expat fontconfig pixman cairo)

# The version apt would fetch for a source package, from the .dsc name it would download.
source_version() {
    apt-get source --print-uris -qq "$1" 2>/dev/null | sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p" | head -n1
}

cache_key() {
    # DRAWFILTER_WEB_KEY names a cache by hand (while working on this script).
    [ -n "${DRAWFILTER_WEB_KEY:-}" ] && { echo "$DRAWFILTER_WEB_KEY"; return; }
    {
        for p in "${packages[@]}"; do echo "$p $(source_version "$p")"; done
        emcc --version | head -n1
        cat "$here"/patches/*.patch
        declare -f build_deps unpack fresh_config_sub quiet
    } | sha256sum | cut -c1-16
}

# Fetches a source package and unpacks it, Debian's patches applied, into $2.
unpack() { # package, destination
    local p=$1 dest=$2 v dsc
    v=$(source_version "$p")
    [ -n "$v" ] || { echo "build.sh: no source package $p (is there a deb-src line?)" >&2; exit 1; }
    dsc=${p}_${v}.dsc
    mkdir -p "$cache_root/src"
    (cd "$cache_root/src" && { [ -f "$dsc" ] || apt-get source --download-only -qq "$p" >/dev/null 2>&1 || true; })
    # A security update's source is not always on the mirror the machine reaches, though
    # its index names it (the mirror 404s the files). Then an older version the sources list
    # carries does as well: the modules draw with what the libraries share across a stable
    # release's updates, and the web tests hold their output to the native renderer's.
    if [ ! -f "$cache_root/src/$dsc" ]; then
        local other
        for other in $(apt-cache showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | sort -r -V); do
            [ "${other#*:}" = "$v" ] && continue
            (cd "$cache_root/src" && apt-get source --download-only -qq "$p=$other" >/dev/null 2>&1) || continue
            if [ -f "$cache_root/src/${p}_${other#*:}.dsc" ]; then
                echo "build.sh: $p $v is not on the mirror; building $other" >&2
                v=${other#*:}
                dsc=${p}_${v}.dsc
                break
            fi
        done
    fi
    rm -rf "$dest"
    if (cd "$cache_root/src" && dpkg-source --no-check -x "$dsc" "$dest") >/dev/null 2>&1; then
        return
    fi
    # Some mirrors miss a package's Debian diff (pixman's .diff.gz, for one). The upstream
    # tarball alone is the same code less Debian's packaging; its checksum is the .dsc's.
    local orig sum
    orig=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.orig\.tar\.[a-z0-9]*\)$/\1/p' "$cache_root/src/$dsc" | head -n1)
    sum=$(sed -n "s/^ \([0-9a-f]\{64\}\) [0-9]* $orig\$/\1/p" "$cache_root/src/$dsc" | head -n1)
    [ -n "$orig" ] && [ -f "$cache_root/src/$orig" ] ||
        { echo "build.sh: could not fetch the source of $p" >&2; exit 1; }
    echo "$sum  $cache_root/src/$orig" | sha256sum -c --quiet ||
        { echo "build.sh: $orig does not match its .dsc" >&2; exit 1; }
    echo "build.sh: $p: Debian's diff is not on the mirror; building the upstream tarball" >&2
    mkdir -p "$dest"
    tar -xf "$cache_root/src/$orig" -C "$dest" --strip-components=1
}

# The config.sub of older tarballs does not know wasm32-unknown-emscripten.
fresh_config_sub() {
    find . -name config.sub -exec cp /usr/share/misc/config.sub {} \;
    find . -name config.guess -exec cp /usr/share/misc/config.guess {} \;
}

# Runs a build step with its output in the log, shown only when the step fails.
quiet() {
    "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "build.sh: failed: $*" >&2; return 1; }
}

build_deps() { # prefix, work
    local prefix=$1 work=$2
    local host=(--host=wasm32-unknown-emscripten --prefix="$prefix" --enable-static --disable-shared)
    # emconfigure hands configure its own PKG_CONFIG_LIBDIR, and this as the path.
    export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    export CFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
    mkdir -p "$work" "$prefix"
    log=$work/build.log

    if [ ! -f "$prefix/.built-zlib" ]; then
        echo "== zlib"
        unpack zlib "$work/zlib"
        cd "$work/zlib"
        quiet emconfigure ./configure --static --prefix="$prefix"
        quiet emmake make -j"$jobs" libz.a
        quiet emmake make install
        touch "$prefix/.built-zlib"
    fi

    if [ ! -f "$prefix/.built-libpng" ]; then
        echo "== libpng"
        unpack libpng1.6 "$work/libpng"
        cd "$work/libpng"
        fresh_config_sub
        quiet emconfigure ./configure "${host[@]}"
        quiet emmake make -j"$jobs" libpng16.la
        quiet emmake make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
            install-pkgconfigDATA install-header-links install-library-links install-libpng-pc
        touch "$prefix/.built-libpng"
    fi

    if [ ! -f "$prefix/.built-freetype" ]; then
        echo "== freetype"
        unpack freetype "$work/freetype"
        cd "$work/freetype"
        fresh_config_sub
        # freetype's own copy of zlib clashes with the zlib above: use that one.
        quiet emconfigure ./configure "${host[@]}" --with-zlib=yes --with-png=no --with-bzip2=no \
            --with-harfbuzz=no --with-brotli=no
        quiet emmake make -j"$jobs"
        quiet emmake make install
        touch "$prefix/.built-freetype"
    fi

    if [ ! -f "$prefix/.built-expat" ]; then
        echo "== expat"
        unpack expat "$work/expat"
        cd "$work/expat/expat"
        # Debian's expat is the upstream repository's tree: make its configure as Debian does.
        quiet ./buildconf.sh
        quiet emconfigure ./configure "${host[@]}" --without-docbook --without-examples --without-tests \
            --without-xmlwf
        quiet emmake make -j"$jobs" -C lib
        quiet emmake make -C lib install
        quiet emmake make install-pkgconfigDATA
        touch "$prefix/.built-expat"
    fi

    if [ ! -f "$prefix/.built-fontconfig" ]; then
        echo "== fontconfig"
        unpack fontconfig "$work/fontconfig"
        cd "$work/fontconfig"
        fresh_config_sub
        # The page's fonts and rules live in the module's own file system under /etc/fonts.
        quiet emconfigure ./configure "${host[@]}" --disable-docs --disable-nls --disable-cache-build \
            --sysconfdir=/etc --localstatedir=/var --with-default-fonts=/etc/fonts/fonts \
            --with-cache-dir=/tmp/fontconfig
        quiet emmake make -j"$jobs" -C src
        quiet emmake make -C src install
        quiet emmake make -C fontconfig install
        quiet emmake make install-pkgconfigDATA
        # The rules, for the page's own fonts.conf to include.
        mkdir -p "$prefix/share/fontconfig/conf.avail"
        cp conf.d/*.conf "$prefix/share/fontconfig/conf.avail/"
        touch "$prefix/.built-fontconfig"
    fi

    if [ ! -f "$prefix/.built-pixman" ]; then
        echo "== pixman"
        unpack pixman "$work/pixman"
        cd "$work/pixman"
        fresh_config_sub
        quiet emconfigure ./configure "${host[@]}" --disable-openmp --disable-loongson-mmi --disable-mmx \
            --disable-sse2 --disable-ssse3 --disable-vmx --disable-arm-simd --disable-arm-neon \
            --disable-arm-iwmmxt --disable-mips-dspr2 --disable-gtk --disable-libpng
        quiet emmake make -j"$jobs" -C pixman
        quiet emmake make -C pixman install
        quiet emmake make install-pkgconfigDATA
        touch "$prefix/.built-pixman"
    fi

    if [ ! -f "$prefix/.built-cairo" ]; then
        echo "== cairo"
        unpack cairo "$work/cairo"
        cd "$work/cairo"
        # Unpacking leaves the generated build files older than their sources; make must
        # not try to regenerate them with another automake.
        touch aclocal.m4
        touch configure config.h.in
        find . -name Makefile.in -exec touch {} +
        fresh_config_sub
        for patch in "$here"/patches/cairo-*.patch; do patch -p1 -s <"$patch"; done
        # configure cannot run a wasm program to find the float word order.
        quiet env ax_cv_c_float_words_bigendian=no emconfigure ./configure "${host[@]}" \
            --enable-ft --enable-fc --enable-png --enable-svg --enable-pdf --disable-ps \
            --disable-script --disable-interpreter --disable-trace --disable-xlib --disable-xcb \
            --disable-xlib-xrender --disable-quartz --disable-win32 --disable-gl --disable-glesv2 \
            --disable-egl --disable-glx --disable-wgl --disable-gobject --disable-full-testing \
            --disable-valgrind --disable-symbol-lookup
        quiet emmake make -j"$jobs" -C src
        quiet emmake make -C src install
        touch "$prefix/.built-cairo"
    fi
}

deps_prefix() {
    echo "$cache_root/$(cache_key)/prefix"
}

deps() {
    local key dir
    key=$(cache_key)
    dir=$cache_root/$key
    if [ -f "$dir/done" ]; then
        echo "web: the wasm libraries are cached in $dir"
        return
    fi
    echo "web: building the wasm libraries into $dir (once per machine)"
    local start=$SECONDS
    mkdir -p "$dir"
    (build_deps "$dir/prefix" "$dir/work")
    rm -rf "$dir/work"
    echo "$((SECONDS - start)) s with -j$jobs" >"$dir/done"
    echo "web: the wasm libraries took $((SECONDS - start)) s with -j$jobs"
}

modules() {
    local prefix
    prefix=$(deps_prefix)
    [ -f "$prefix/../done" ] || { echo "web: the wasm libraries are not built; run web/build.sh deps" >&2; exit 1; }
    PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= emcmake cmake -S "$root" -B "$root/build/web" \
        -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAWFILTER_WEB_PREFIX="$prefix" >/dev/null
    cmake --build "$root/build/web" -j "${JOBS:-4}"
}

case $what in
deps) deps ;;
modules) modules ;;
# Not "deps && modules": a function run as the left of && runs with errexit off, so a
# failed library build would go on to mark the cache done.
all) deps; modules ;;
prefix) deps_prefix ;;
*) echo "usage: web/build.sh [deps|modules|all|prefix]" >&2; exit 2 ;;
esac
