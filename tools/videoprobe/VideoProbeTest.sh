#!/usr/bin/env bash
# The probe under the offscreen driver and under a driver SDL cannot start.
set -uo pipefail
probe="$1"
failures=0
err_file="$(mktemp)"
trap 'rm -f "$err_file"' EXIT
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
# With nothing named and no display to answer, SDL's own fallback shows nothing and is no display either (where a
# console's graphics device is at hand, SDL may drive it).
if [ ! -e /dev/dri ]; then
    env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY "$probe" 2>"$err_file" >/dev/null
    [ $? = 1 ] || fail "with no display and no driver named the probe finds one"
    # The display libraries SDL tries may say their own words first.
    err="$(tail -n 1 "$err_file")"
    [[ "$err" == "videoprobe: no display: "* ]] || fail "the fallback's line says: $err"
fi
"$probe" --help | grep -q "^usage: videoprobe" || fail "no usage on --help"
"$probe" extra 2>/dev/null
[ $? = 2 ] || fail "an argument is not refused with 2"
exit $((failures != 0))
