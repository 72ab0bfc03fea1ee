#!/usr/bin/env bash
# fuzz.sh: runs the filter's libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer).
#   scripts/fuzz.sh smoke              a fixed number of executions per target from a fixed
#                                      seed (all at once; about a minute on two cores), so
#                                      that it explores the same inputs on every machine;
#                                      fails on any crash, sanitizer report, leak, or an
#                                      input that hangs past the per-input timeout
#   scripts/fuzz.sh campaign [SECONDS] SECONDS per target (default 3600), every target at
#                                      once with two workers each; afterwards the corpus is
#                                      minimised into fuzz/corpus/<target>
#   scripts/fuzz.sh replay             every kept input once (regressions and corpus)
# Environment: FUZZ_BUILD (build directory, default build/fuzz), FUZZ_RUNS (smoke executions
# per target, default each target's own below), FUZZ_TIMEOUT (seconds per input, default 25:
# a hang detector only, as OSS-Fuzz uses; the render target's cost is bounded by counted
# work, never by time), FUZZ_SEED (smoke runs, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-smoke}
build=${FUZZ_BUILD:-build/fuzz}
timeout=${FUZZ_TIMEOUT:-25}
targets=(host_cycle stream make_source render png_deflate)
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DDRAWFILTER_FUZZ=ON -DDRAWFILTER_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_seeds "${targets[@]/#/fuzz_}" >/dev/null
rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds" "$root"/examples/*.src

# Options of one target: its input size limit, and the dictionary where it has one.
options() { # target
    local common=(-timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=2048
                  -print_final_stats=1 -detect_leaks=1)
    case $1 in
    host_cycle) echo "${common[@]}" -max_len=8192 -dict="$root/fuzz/drawing.dict" ;;
    *) echo "${common[@]}" -max_len=4096 ;;
    esac
}

# Smoke executions per target, the kept corpus's replay included: about half a minute of
# one core each (the render target draws every input three times, to PNG, SVG and PDF).
runs_of() { # target
    if [ -n "${FUZZ_RUNS:-}" ]; then
        echo "$FUZZ_RUNS"
        return
    fi
    case $1 in
    host_cycle) echo 10000 ;;
    stream) echo 100000 ;;
    make_source) echo 80000 ;;
    render) echo 4000 ;;
    png_deflate) echo 10000 ;;
    esac
}

# The inputs a run starts from: the seeds, the kept corpus and the regressions.
inputs() { # target
    local dirs=("$root/fuzz/regressions/$1")
    [ -d "$build/seeds/$1" ] && dirs+=("$build/seeds/$1")
    [ -d "$root/fuzz/corpus/$1" ] && dirs+=("$root/fuzz/corpus/$1")
    echo "${dirs[@]}"
}

run_target() { # target work-directory [extra libFuzzer options: the run's length...]
    local target=$1 work=$2
    shift 2
    mkdir -p "$work/corpus" "$work/artifacts"
    # shellcheck disable=SC2046
    "$build/fuzz/fuzz_$target" $(options "$target") "$@" \
        -artifact_prefix="$work/artifacts/" "$work/corpus" $(inputs "$target") \
        >"$work/log" 2>&1
}

report() { # target work-directory status
    local last
    last=$(grep -E '^#[0-9]+' "$2/log" | tail -1 || true)
    echo "$1: ${last:-no progress line} (exit $3)"
    grep -E '^stat::number_of_executed_units' "$2/log" || true
    if [ "$3" != 0 ]; then
        grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$2/log" | head -20 || true
        echo "log: $2/log; inputs: $2/artifacts/" >&2
    fi
}

case $mode in
smoke)
    declare -A pids
    for t in "${targets[@]}"; do
        rm -rf "$build/smoke/$t"
        # A fixed seed and count, so that a failure of the test command can be run again as
        # it was, and a slow machine runs the same inputs as a fast one.
        run_target "$t" "$build/smoke/$t" -runs="$(runs_of "$t")" -seed="${FUZZ_SEED:-1}" &
        pids[$t]=$!
    done
    failed=0
    for t in "${targets[@]}"; do
        status=0
        wait "${pids[$t]}" || status=$?
        report "$t" "$build/smoke/$t" "$status"
        [ "$status" = 0 ] || failed=1
    done
    exit $failed
    ;;
campaign)
    seconds=${2:-3600}
    declare -A pids
    for t in "${targets[@]}"; do
        work="$build/campaign/$t"
        mkdir -p "$work"
        # -fork keeps going after a timeout or an out-of-memory input but not after a
        # crash; every artifact is kept in $work/artifacts.
        run_target "$t" "$work" -max_total_time="$seconds" -fork=2 -ignore_timeouts=1 \
            -ignore_ooms=1 &
        pids[$t]=$!
    done
    failed=0
    for t in "${targets[@]}"; do
        status=0
        wait "${pids[$t]}" || status=$?
        work="$build/campaign/$t"
        report "$t" "$work" "$status"
        [ "$status" = 0 ] || failed=1
        [ -z "$(ls -A "$work/artifacts" 2>/dev/null)" ] || failed=1
        # Keep a minimised corpus in the repository.
        rm -rf "$work/minimised"
        mkdir -p "$work/minimised" "$root/fuzz/corpus/$t"
        # shellcheck disable=SC2046
        "$build/fuzz/fuzz_$t" $(options "$t") -merge=1 "$work/minimised" \
            "$root/fuzz/corpus/$t" "$work/corpus" >"$work/merge.log" 2>&1
        rm -rf "$root/fuzz/corpus/$t"
        mv "$work/minimised" "$root/fuzz/corpus/$t"
        echo "$t: corpus kept: $(ls "$root/fuzz/corpus/$t" | wc -l) inputs"
    done
    exit $failed
    ;;
replay)
    failed=0
    for t in "${targets[@]}"; do
        # shellcheck disable=SC2046
        "$build/fuzz/fuzz_$t" $(options "$t") -runs=0 $(inputs "$t") >"$build/replay-$t.log" 2>&1 ||
            { echo "$t: replay failed, see $build/replay-$t.log"; failed=1; }
    done
    exit $failed
    ;;
*)
    echo "usage: $0 smoke | campaign [SECONDS] | replay" >&2
    exit 2
    ;;
esac
