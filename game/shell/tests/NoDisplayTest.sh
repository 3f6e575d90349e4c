#!/usr/bin/env bash
# Vendral started where SDL cannot open a video device: status 1 before anything is built, one line on the error
# stream that names the headless game, and nothing written into its working folder, whatever other games run.
set -uo pipefail
program="$1"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
# The windows other runs publish (a windowed game played beside this test) would read as one already running: the
# program looks for them in a folder of this test's own.
err="$(cd "$folder" && env -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=no_such_driver XDG_DATA_HOME="$folder/data" \
    XDG_CACHE_HOME="$folder/cache" "$program" /nointro 2>&1 >/dev/null)"
code=$?
failures=0
[ "$code" = 1 ] || { echo "FAIL: status $code, not 1" >&2; failures=1; }
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || { echo "FAIL: not one line: $err" >&2; failures=1; }
[[ "$err" == "Vendral: no display, SDL cannot open a video device ("*"); ./build.sh headless plays the game without a window" ]] ||
    { echo "FAIL: the line says: $err" >&2; failures=1; }
[ -z "$(ls -A "$folder")" ] || { echo "FAIL: it wrote $(ls -A "$folder")" >&2; failures=1; }

# No driver named and no display: SDL's fallback shows nothing, so it is no display either (unless a console's
# graphics device is at hand). The display libraries SDL tries may say their own words first.
if [ ! -e /dev/dri ]; then
    err="$(cd "$folder" && env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY \
        XDG_DATA_HOME="$folder/data" XDG_CACHE_HOME="$folder/cache" "$program" /nointro 2>&1 >/dev/null)"
    code=$?
    [ "$code" = 1 ] || { echo "FAIL: with SDL's fallback, status $code, not 1" >&2; failures=1; }
    [[ "$(printf '%s\n' "$err" | tail -n 1)" == "Vendral: no display, SDL cannot open a video device ("*"offscreen"*"); ./build.sh headless plays the game without a window" ]] ||
        { echo "FAIL: with SDL's fallback the line says: $err" >&2; failures=1; }
fi
exit $failures
