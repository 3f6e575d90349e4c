#!/usr/bin/env bash
# Vendral started where SDL cannot open a video device: status 1 before anything is built, one line on the error
# stream that names the headless game, and nothing written into its working folder.
set -uo pipefail
program="$1"
folder="$(mktemp -d)"
# A window directory of its own: a window of any other Vendral of this user (a test or benchmark running beside
# it) would otherwise make it end at once as already running.
runtime="$(mktemp -d)"
trap 'rm -rf "$folder" "$runtime"' EXIT
err="$(cd "$folder" && SDL_VIDEODRIVER=no_such_driver XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$runtime" \
    "$program" /nointro 2>&1 >/dev/null)"
code=$?
failures=0
[ "$code" = 1 ] || { echo "FAIL: status $code, not 1" >&2; failures=1; }
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || { echo "FAIL: not one line: $err" >&2; failures=1; }
[[ "$err" == "Vendral: no display, SDL cannot open a video device ("*"); ./build.sh headless plays the game without a window" ]] ||
    { echo "FAIL: the line says: $err" >&2; failures=1; }
[ -z "$(ls -A "$folder")" ] || { echo "FAIL: it wrote $(ls -A "$folder")" >&2; failures=1; }
exit $failures
