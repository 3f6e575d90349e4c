#!/usr/bin/env bash
# fuzz/run.sh TARGET [SECONDS]   builds the fuzz configuration if needed, replays the target's fixed faults,
#                                then fuzzes it for SECONDS (default 60)
# fuzz/run.sh all [SECONDS]      every target in turn (FUZZ_PARALLEL=N: N at a time; FUZZ_TARGETS="a b": only those)
# fuzz/run.sh build              builds every target (or those of FUZZ_TARGETS) and its seeds, and fuzzes nothing
# fuzz/run.sh list               the targets
# FUZZ_RUNS=N stops each target after N executions (SECONDS still caps it).
# Under a minute a target fuzzes in its one process, from a minute on in jobs of a forked process.
# FUZZ_BUDGET=N (with all) gives each chosen target N / (number of targets) whole seconds in place of SECONDS, none
# fewer than FUZZ_MIN_SECONDS (default 3): CI's fuzzing takes the same time however many targets there are.
# A crash, leak, hang (10 s an input) or use of more than 2 GB is written into fuzz/regressions/TARGET/, where
# the default build's replay test runs it until the fault is fixed; the run then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/steps.sh

build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
# Absolute, as the targets whose loaders read files by name work in a folder of their own.
build_dir="$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)"
jobs="${JOBS:-$(nproc)}"
mapfile -t targets < <(ls fuzz/targets | sed -n 's/\.cpp$//p' | sort)

usage() {
    echo "usage: $0 TARGET|all [SECONDS] | list" >&2
    exit 2
}
[ $# -ge 1 ] || usage
what="$1"
seconds="${2:-60}"
case "$what" in
    list)
        printf '%s\n' "${targets[@]}"
        exit 0
        ;;
    all | build)
        chosen=("${targets[@]}")
        [ -z "${FUZZ_TARGETS:-}" ] || read -r -a chosen <<<"$FUZZ_TARGETS"
        ;;
    *)
        [ -f "fuzz/targets/$what.cpp" ] || { echo "no fuzz target $what (fuzz/run.sh list)" >&2; exit 2; }
        chosen=("$what")
        ;;
esac

if [ ! -f "$build_dir/build.ninja" ]; then
    step "fuzz configure" fuzz/configure.sh "$build_dir"
fi
build_targets=()
for t in "${chosen[@]}"; do build_targets+=("fuzz_$t" "fuzz_${t}_corpus"); done
step "fuzz build" cmake --build "$build_dir" -j "$jobs" --target "${build_targets[@]}"
[ "$what" != build ] || exit 0

if [ -n "${FUZZ_BUDGET:-}" ] && [ "$what" = all ]; then
    seconds=$((FUZZ_BUDGET / ${#chosen[@]}))
    [ "$seconds" -ge "${FUZZ_MIN_SECONDS:-3}" ] || seconds="${FUZZ_MIN_SECONDS:-3}"
    # Whole seconds each: what the division leaves over is not fuzzed, and a floor of seconds can exceed the budget.
    echo "fuzz: $seconds s each for ${#chosen[@]} targets, $((seconds * ${#chosen[@]})) processor-seconds of the budget's ${FUZZ_BUDGET}"
fi

# The game's own tests set these as well: nothing opens a window or a sound device.
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
# Each fuzzer is one process for one core: the DXT coder's OpenMP team would only spin on the others.
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
# The leaks of the libraries below ours that the sanitizer run suppresses too.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
limits=(-rss_limit_mb=2048 -timeout=10)
runs_limit=()
[ -z "${FUZZ_RUNS:-}" ] || runs_limit=(-runs="$FUZZ_RUNS")

# One target: its fixed faults, then the fuzzing; the line it prints says how it went, and its status file
# whether it failed.
fuzz_one() {
    local t="$1"
    local program="$build_dir/bin/fuzz_$t"
    local found="$PWD/fuzz/regressions/$t"
    local corpus="$build_dir/fuzz/corpus/$t"
    local log="$build_dir/fuzz/logs/$t.log"
    mkdir -p "$found" "$corpus" "$(dirname "$log")"
    local status=0
    local fixed
    mapfile -t fixed < <(find "$found" -type f | sort)
    : >"$log"
    if [ ${#fixed[@]} -gt 0 ]; then
        "$program" "${limits[@]}" "${fixed[@]}" >"$log" 2>&1 || status=$?
    fi
    local started=$SECONDS
    # A long run fuzzes in jobs of a forked process, each with a memory of its own. A short one (CI's few seconds)
    # stays in one process: the fork's own start, its merges of the corpus and its jobs' starts took more
    # processor time than the fuzzing itself, and one process reached as many features in the same seconds.
    local fork=(-fork=1 -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
    [ "$seconds" -ge 60 ] || fork=()
    if [ $status -eq 0 ]; then
        "$program" "${limits[@]}" "${runs_limit[@]}" "${fork[@]}" \
            -max_total_time="$seconds" -artifact_prefix="$found/" "$corpus" "$build_dir/fuzz/seeds/$t" \
            >>"$log" 2>&1 || status=$?
    fi
    local runs
    runs="$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)"
    if [ $status -eq 0 ]; then
        echo "fuzz $t: ${runs:-0} executions in $((SECONDS - started)) s, nothing found"
    else
        echo "fuzz $t: FAILED (exit $status) after ${runs:-0} executions; $log says why"
        tail -n 30 "$log"
    fi
    echo "$status" >"$build_dir/fuzz/logs/$t.status"
    rmdir "$found" 2>/dev/null || true
}

# FUZZ_PARALLEL targets at a time (default 1): each fuzzer is one process, so a machine of n cores runs n.
parallel="${FUZZ_PARALLEL:-1}"
running=0
for t in "${chosen[@]}"; do rm -f "$build_dir/fuzz/logs/$t.status"; done
for t in "${chosen[@]}"; do
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
done
wait || true

failed=()
for t in "${chosen[@]}"; do
    [ "$(cat "$build_dir/fuzz/logs/$t.status" 2>/dev/null || echo 1)" = 0 ] || failed+=("$t")
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: ${#failed[@]} of ${#chosen[@]} targets failed: ${failed[*]}"
    exit 1
fi
echo "fuzz: ${#chosen[@]} passed, 0 failed"
