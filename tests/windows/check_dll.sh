#!/usr/bin/env bash
# check_dll.sh: the DLL exports exactly the twenty entry points by name (the host
# test checks their ordinals) and imports only system DLLs.
set -euo pipefail
dll=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
dump=$("$objdump" -p "$dll")

imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
bad=$(printf '%s\n' "$imports" | grep -v -x -E 'kernel32\.dll|msvcrt\.dll|api-ms-win-crt-.*\.dll|ucrtbase\.dll' || true)
if [ -n "$bad" ]; then
    echo "FAILED: imports beyond system DLLs: $bad"
    exit 1
fi

exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\]' | sed -E 's/^\s*\[\s*[0-9]+\]\s+//')
expected="VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns VwGetSectionData VwLocalDown VwLocalUp VwSetData VwSetSectionData VwSetSoRtn VwSetUser VwStreamClose VwStreamOpen VwStreamRead VwStreamReadRecord VwStreamSection VwStreamSeek VwStreamTell"
got=$(printf '%s\n' "$exports" | tr '\n' ' ' | sed 's/ $//')
if [ "$got" != "$expected" ]; then
    echo "FAILED: exports are: $got"
    exit 1
fi
echo "imports: $(printf '%s' "$imports" | tr '\n' ' ')"
echo "1 passed, 0 failed"
