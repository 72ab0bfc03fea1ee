#!/usr/bin/env bash
# desktop_check.sh: the image loader as a person meets it, on this machine (as root): installs
# the Debian packages with apt-get, makes a thumbnail with gdk-pixbuf-thumbnailer, opens
# house.sgf in eog (full screen, under Xvfb and dbus-run-session) and checks the screenshot
# for the drawing's colours, then removes the packages again if they were not installed
# before. Beside scripts/test.sh, not in it: it changes the system's loader cache and MIME
# database while it runs.
#   scripts/desktop_check.sh [BUILD_DIR]   (default build/linux-x86_64, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-x86_64}
out=$PWD/build/desktop-check
mkdir -p "$out"
[ "$(id -u)" = 0 ] || { echo "desktop_check.sh: run as root (it installs packages)" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends \
    xvfb eog x11-apps dbus libgdk-pixbuf2.0-bin >/dev/null

cmake --build "$build" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
# What this check installs it removes again; what was installed before stays.
added=()
for p in libdrawfilter1 drawfilter-pixbuf-loader; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || added+=("$p")
done
apt-get install -y -qq -o DPkg::Lock::Timeout=600 --reinstall \
    "$PWD/$build"/packages/libdrawfilter1_*.deb "$PWD/$build"/packages/drawfilter-pixbuf-loader_*.deb >/dev/null
cleanup() {
    [ -n "${viewer:-}" ] && kill "$viewer" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    if [ ${#added[@]} -gt 0 ]; then
        apt-get remove -y -qq -o DPkg::Lock::Timeout=600 "${added[@]}" >/dev/null
    fi
    if [[ " ${added[*]} " == *" drawfilter-pixbuf-loader "* ]] &&
        grep -q libpixbufloader-sgf /usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache; then
        echo "desktop_check.sh: the removal left the module in the loaders cache" >&2
        exit 1
    fi
}
trap cleanup EXIT

house=$out/house.sgf
cp "$build/examples/house.sgf" "$house"
# The triggers ran: the loader cache lists the module and the MIME database the type.
grep -q libpixbufloader-sgf /usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache
[ "$(gio info -a standard::content-type "$house" | sed -n 's/^ *standard::content-type: //p')" = \
    image/x-structured-graphics ]
gdk-pixbuf-thumbnailer -s 256 "$house" "$out/thumbnail.png"
echo "thumbnail: $out/thumbnail.png"

# A screen with no window manager: eog in full screen fills it.
display=:77
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
dbus-run-session -- eog --fullscreen "$house" >/dev/null 2>&1 &
viewer=$!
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
        echo "eog shows house.sgf ($counts): $out/eog.png"
        exit 0
    fi
done
echo "desktop_check.sh: eog never showed the drawing (last: $counts); see $out/eog.png" >&2
exit 1
