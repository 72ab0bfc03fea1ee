#!/usr/bin/env bash
# check_exports.sh: the shared library exports the twenty entry points and nothing else.
set -euo pipefail
got=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
expected="VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns VwGetSectionData VwLocalDown VwLocalUp VwSetData VwSetSectionData VwSetSoRtn VwSetUser VwStreamClose VwStreamOpen VwStreamRead VwStreamReadRecord VwStreamSection VwStreamSeek VwStreamTell"
if [ "$got" != "$expected" ]; then
    echo "FAILED: exports are: $got"
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
