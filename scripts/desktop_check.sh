#!/usr/bin/env bash
# desktop_check.sh: the image loader as a person meets it, on this machine (as root): builds
# the Debian packages as scripts/package.sh does (multiarch paths, prefix /usr), installs
# them with apt-get, makes a thumbnail with gdk-pixbuf-thumbnailer, opens house.sgf in eog
# (full screen, under Xvfb and dbus-run-session) and checks the screenshot for the
# drawing's colours, then removes the packages again if they were not installed before
# and ends every process it started. Beside scripts/test.sh, not in it: it changes the
# system's loader cache and MIME database while it runs.
#   scripts/desktop_check.sh [BUILD_DIR]   (default: build/package-deb, built by package.sh deb)
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "desktop_check.sh: $*"; }
[ "$(id -u)" = 0 ] || { say "run as root (it installs packages)" >&2; exit 1; }
build=${1:-}
if [ -z "$build" ]; then
    build=build/package-deb
    say "building the Debian packages with scripts/package.sh deb"
    scripts/package.sh deb >/dev/null
else
    # A tree of another prefix would package /usr/lib/... instead of the multiarch paths,
    # and those packages would be installed over the proper ones.
    [ -f "$build/CMakeCache.txt" ] || {
        say "$build is no build tree; run without an argument to build build/package-deb" >&2
        exit 1
    }
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    [ "$prefix" = /usr ] || {
        say "$build installs under $prefix, not /usr (its packages would not have multiarch paths); run without an argument to build build/package-deb" >&2
        exit 1
    }
    say "packaging $build"
    cmake --build "$build" >/dev/null
    rm -f "$build"/packages/*.deb
    log=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$log" >&2; exit 1; }
fi
out=$PWD/build/desktop-check
mkdir -p "$out"
export DEBIAN_FRONTEND=noninteractive
say "installing xvfb, eog, x11-apps, dbus and the gdk-pixbuf tools if missing"
apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends \
    xvfb eog x11-apps dbus libgdk-pixbuf2.0-bin >/dev/null

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
cache=/usr/lib/$multiarch/gdk-pixbuf-2.0/2.10.0/loaders.cache
loader=$(ls "$PWD/$build"/packages/drawfilter-pixbuf-loader_*.deb)
dpkg-deb -c "$loader" | grep "/usr/lib/$multiarch/gdk-pixbuf-2.0/" >/dev/null || {
    say "$loader does not install into /usr/lib/$multiarch" >&2
    exit 1
}
# What this check installs it removes again; what was installed before stays.
added=()
for p in libdrawfilter1 drawfilter-pixbuf-loader; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || added+=("$p")
done
say "installing $(basename "$loader") and the library"
apt-get install -y -qq -o DPkg::Lock::Timeout=600 --reinstall \
    "$PWD/$build"/packages/libdrawfilter1_*.deb "$loader" >/dev/null
session=""
cleanup() {
    # The viewer's session (dbus-run-session, its dbus-daemon, eog and whatever they
    # started) is a process group of its own: ended whole.
    if [ -n "$session" ]; then
        kill -TERM -- "-$session" 2>/dev/null || true
        for _ in $(seq 50); do
            pgrep -g "$session" >/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$session" 2>/dev/null || true
    fi
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
    if [ ${#added[@]} -gt 0 ]; then
        say "removing ${added[*]}"
        apt-get remove -y -qq -o DPkg::Lock::Timeout=600 "${added[@]}" >/dev/null
    fi
    if [[ " ${added[*]} " == *" drawfilter-pixbuf-loader "* ]] && grep -q libpixbufloader-sgf "$cache"; then
        say "the removal left the module in the loaders cache" >&2
        exit 1
    fi
    if [ -n "$session" ] && pgrep -g "$session" >/dev/null; then
        say "processes of the viewer's session are left: $(pgrep -g "$session" -d ' ' -l)" >&2
        exit 1
    fi
}
trap cleanup EXIT

house=$out/house.sgf
cp "$build/examples/house.sgf" "$house"
# The triggers ran: the loader cache lists the module and the MIME database the type.
grep -q libpixbufloader-sgf "$cache"
[ "$(gio info -a standard::content-type "$house" | sed -n 's/^ *standard::content-type: //p')" = \
    image/x-structured-graphics ]
gdk-pixbuf-thumbnailer -s 256 "$house" "$out/thumbnail.png"
say "thumbnail: $out/thumbnail.png"

# A screen with no window manager: eog in full screen fills it. No accessibility bridge:
# it would start an at-spi bus of its own, outside the session.
display=:77
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display NO_AT_BRIDGE=1 GTK_A11Y=none
setsid dbus-run-session -- eog --fullscreen "$house" >/dev/null 2>&1 &
session=$!
say "opening house.sgf in eog"
# Screenshots until the drawing shows (a hang guard of 60 s, not a speed test): its sky,
# roof, ground and sun, each over a good part of the screen.
for _ in $(seq 60); do
    sleep 1
    xwd -root -silent >"$out/screen.xwd" 2>/dev/null || continue
    counts=$(tests/pixbuf/xwd_to_png.py "$out/screen.xwd" "$out/eog.png" cfe8ff b03020 3c9a3c ffd000)
    ok=1
    for c in $counts; do
        [ "${c#*=}" -ge 5000 ] || ok=0
    done
    if [ "$ok" = 1 ]; then
        say "eog shows house.sgf ($counts): $out/eog.png"
        exit 0
    fi
done
say "eog never showed the drawing (last: $counts); see $out/eog.png" >&2
exit 1
