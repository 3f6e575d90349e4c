#!/usr/bin/env bash
# The demo as a user runs it: --help, a refused --frames, and an endless run that SIGTERM and SIGINT end.
set -uo pipefail
demo="$1"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

timeout 20 "$demo" --help >"$out" 2>&1
code=$?
[ "$code" = 0 ] || fail "--help ends with $code"
grep -q "usage: GraphicsDemo" "$out" || fail "--help prints no usage"
grep -q -- "--frames" "$out" || fail "--help does not name --frames"

for bad in "--frames many" "--frames 0" "--frames -3" "--frames 5x" "--frames" "--colour red"; do
    # shellcheck disable=SC2086
    timeout 20 "$demo" $bad >"$out" 2>&1
    code=$?
    [ "$code" = 2 ] || fail "\"$bad\" ends with $code, not 2"
done

for signal in TERM INT; do
    timeout 60 "$demo" >"$out" 2>&1 &
    pid=$!
    # The window and the device first, then the signal.
    for _ in $(seq 100); do
        grep -q "back buffer" "$out" && break
        sleep 0.1
    done
    kill -s "$signal" "$pid"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "SIGINT/SIG$signal does not end the demo"
        kill -KILL "$pid"
    fi
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "the demo ends with $code after SIG$signal"
    grep -q "GraphicsDemo: done" "$out" || fail "the demo does not finish its frames after SIG$signal"
done
exit $((failures != 0))
