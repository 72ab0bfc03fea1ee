#!/usr/bin/env bash
# ingest.sh: takes drawings into an archive only when drawview check says they are whole.
#   ingest.sh INCOMING ARCHIVE QUARANTINE
# Every verdict goes to ARCHIVE/verdicts.jsonl (JSON Lines, as drawview check --json writes
# them); whole drawings move to ARCHIVE, the others to QUARANTINE. Exit status: 0 when every
# drawing was whole, 1 when any went to quarantine, 2 when drawview itself could not run.
set -uo pipefail
incoming=$1 archive=$2 quarantine=$3
mkdir -p "$archive" "$quarantine"
verdicts=$(mktemp)
trap 'rm -f "$verdicts"' EXIT
drawview check --json "$incoming" >"$verdicts"
status=$?
[ $status -le 1 ] || exit 2 # 2: a usage error; nothing was checked
quarantined=0
while IFS= read -r line; do
    file=$(printf '%s' "$line" | python3 -c 'import json, sys; print(json.load(sys.stdin)["file"])')
    verdict=$(printf '%s' "$line" | python3 -c 'import json, sys; print(json.load(sys.stdin)["verdict"])')
    if [ "$verdict" = whole ]; then
        mv -- "$file" "$archive/"
    else
        mv -- "$file" "$quarantine/"
        quarantined=1
    fi
    printf '%s\n' "$line" >>"$archive/verdicts.jsonl"
done <"$verdicts"
exit $quarantined
