#!/usr/bin/env bash
# deb_install_test.sh: installs the Debian packages of the filter, drawview and the image
# loader with apt-get, checks what the installed system does with them (file(1) names a
# drawing with no options, the linker cache lists the library, bash completes drawview),
# then removes them and checks that nothing is left: no package in the config-files state,
# /etc/magic as it was, the library out of the cache. Root only (exit 77: skipped), and
# only when none of the packages is installed already, so that nobody's installation is
# replaced; a lock keeps two runs on one machine apart.
#   deb_install_test.sh BUILD_DIR SAMPLE_FILE_TOOL
set -euo pipefail
build=$(realpath "$1") sample_tool=$2
packages=(libdrawfilter1 drawview drawfilter-pixbuf-loader)
[ "$(id -u)" = 0 ] || { echo "not root: the install test is skipped"; exit 77; }
exec 9>/tmp/drawfilter-deb-install.lock
flock -w 600 9
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^[ir]'; then
        echo "$p is installed already (or left configured): the install test is skipped"
        exit 77
    fi
done
log=$(cd "$build" && rm -f packages/*.deb && cpack -G DEB 2>&1) || { echo "$log"; exit 1; }
debs=()
for p in "${packages[@]}"; do
    debs+=("$(ls "$build"/packages/"$p"_*.deb)")
done

work=$(mktemp -d)
cp /etc/magic "$work/magic.before"
export DEBIAN_FRONTEND=noninteractive
apt_() { apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; return 1; }; }
cleanup() {
    # Whatever happened, the system is left as it was found.
    for p in "${packages[@]}"; do
        if dpkg-query -W "$p" >/dev/null 2>&1; then
            apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "$p" >/dev/null 2>&1 || true
        fi
    done
    cmp -s /etc/magic "$work/magic.before" || cp "$work/magic.before" /etc/magic
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
"$sample_tool" "$work/sample.sgf"
printf 'package main\n\nimport "fmt"\n\nfunc main() {\n\tfmt.Println("hi")\n}\n' >"$work/hello.go"
go_before=$(file -b "$work/hello.go")
sgf_before=$(file -b "$work/sample.sgf")

apt_ install "${debs[@]}"
# The sample's version byte is 2: its bodies are run-length encoded.
check "file names a drawing with no options" test "$(file -b "$work/sample.sgf")" = \
    "Structured Graphics Format drawing, run-length encoded bodies"
check "file --mime-type" test "$(file -b --mime-type "$work/sample.sgf")" = image/x-structured-graphics
check "a Go record is still what it was ($go_before)" test "$(file -b "$work/hello.go")" = "$go_before"
check "the ldconfig trigger ran" sh -c 'ldconfig -p | grep -q "libdrawfilter\.so\.1 "'
# The installed drawview finds the ODG writer's module where its package put it.
check "the installed drawview writes an ODG" /usr/bin/drawview render "$work/sample.sgf" \
    -o "$work/sample.odg"
check "bash completes drawview render --f" bash -c \
    'source /usr/share/bash-completion/completions/drawview; COMP_WORDS=(drawview render --f);
     COMP_CWORD=2; _drawview; [[ " ${COMPREPLY[*]} " == *" --format "* && " ${COMPREPLY[*]} " == *" --filter "* ]]'
check "the manual page is compressed" test -f /usr/share/man/man1/drawview.1.gz
apt_ install --reinstall "${debs[2]}"
check "a reinstall adds the magic once" \
    test "$(grep -c '^# drawfilter-pixbuf-loader: begin' /etc/magic)" = 1

apt_ remove "${packages[@]}"
for p in "${packages[@]}"; do
    check "$p is gone after remove, with no config-files state" \
        sh -c "! dpkg-query -W -f='\${db:Status-Abbrev}' $p 2>/dev/null | grep -q ."
done
check "/etc/magic is as it was" cmp -s /etc/magic "$work/magic.before"
check "file no longer names the drawing" test "$(file -b "$work/sample.sgf")" = "$sgf_before"
check "the library is out of the linker cache" sh -c '! ldconfig -p | grep -q "libdrawfilter\.so\.1 "'
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
