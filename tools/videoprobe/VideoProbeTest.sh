#!/usr/bin/env bash
# The probe under the offscreen driver and under a driver SDL cannot start.
set -uo pipefail
probe="$1"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
SDL_VIDEODRIVER=offscreen "$probe" || fail "the offscreen driver counts as no display"
err="$(SDL_VIDEODRIVER=no_such_driver "$probe" 2>&1 >/dev/null)"
code=$?
[ "$code" = 1 ] || fail "a driver that does not start ends with $code, not 1"
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "not one line: $err"
[[ "$err" == "videoprobe: no display: "* ]] || fail "the line says: $err"
"$probe" --help | grep -q "^usage: videoprobe" || fail "no usage on --help"
"$probe" extra 2>/dev/null
[ $? = 2 ] || fail "an argument is not refused with 2"
exit $((failures != 0))
