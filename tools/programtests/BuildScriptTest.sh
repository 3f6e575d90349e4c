#!/usr/bin/env bash
# build.sh's own decisions, with its install script, cmake, the video probe and both games replaced by recorders in
# a scratch copy: what it refuses before installing anything, what it builds for "run" and "headless", which game
# "run" starts with and without a display, what it hands the game, and that the second step of the headless game
# never loads an earlier run's save.
set -uo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cp "$source_dir/build.sh" "$scratch/build.sh"
mkdir -p "$scratch/.ci"
cp "$source_dir/.ci/steps.sh" "$scratch/.ci/steps.sh"
printf '#!/usr/bin/env bash\necho install >>"%s/log"\n' "$scratch" >"$scratch/install.sh"
mkdir -p "$scratch/fakebin" "$scratch/b/bin"
printf '#!/usr/bin/env bash\necho "cmake $*" >>"%s/log"\n' "$scratch" >"$scratch/fakebin/cmake"
cat >"$scratch/b/bin/VendralHeadless" <<GAME
#!/usr/bin/env bash
echo "game \$*" >>"$scratch/log"
if [ "\$1" = "--load" ] && [ -f Save/headless.brq ] && grep -q stale Save/headless.brq; then
    echo "loaded a stale save" >>"$scratch/log"
fi
for arg in "\$@"; do [ "\$arg" = "--fail" ] && exit 1; done
exit 0
GAME
printf '#!/usr/bin/env bash\necho "ctest $*" >>"%s/log"\n' "$scratch" >"$scratch/fakebin/ctest"
# The probe finds a display when the test says so.
printf '#!/usr/bin/env bash\necho probe >>"%s/log"\n[ "${FAKE_DISPLAY:-0}" = 1 ]\n' "$scratch" >"$scratch/b/bin/videoprobe"
printf '#!/usr/bin/env bash\necho "window $* in ${PWD##*/}" >>"%s/log"\n' "$scratch" >"$scratch/b/bin/Vendral"
mkdir -p "$scratch/b/sampleworld"
chmod +x "$scratch/install.sh" "$scratch/fakebin/cmake" "$scratch/fakebin/ctest" "$scratch/b/bin/VendralHeadless" \
    "$scratch/b/bin/videoprobe" "$scratch/b/bin/Vendral"
run() {
    rm -f "$scratch/log" "$scratch/out"
    (cd "$scratch" && PATH="$scratch/fakebin:$PATH" BUILD_DIR=b JOBS=1 ./build.sh "$@" >"$scratch/out" 2>"$scratch/err")
    code=$?
    touch "$scratch/log"
}

run nonsense
[ "$code" = 2 ] || fail "an unknown mode ends with $code, not 2"
grep -q "usage:" "$scratch/err" || fail "an unknown mode prints no usage"
! grep -q install "$scratch/log" || fail "an unknown mode installs before it is refused"

grep -q "headless \[" "$scratch/err" || fail "the usage does not name the headless mode"

for mode in run headless; do
    run $mode --save mine
    [ "$code" = 2 ] || fail "$mode --save ends with $code, not 2"
    ! grep -q install "$scratch/log" || fail "$mode --save installs before it is refused"
done

run headless --help
[ "$code" = 0 ] || fail "headless --help ends with $code"
grep -qx "game --help" "$scratch/log" || fail "headless --help does not print the game's help: $(cat "$scratch/log")"
[ "$(grep -c '^game' "$scratch/log")" = 1 ] || fail "headless --help plays a game"

mkdir -p "$scratch/b/Save"
echo stale >"$scratch/b/Save/headless.brq"
run headless --days 3
[ "$code" = 0 ] || fail "headless ends with $code"
grep -q -- "--target VendralHeadless$" "$scratch/log" || fail "headless builds more than the game: $(cat "$scratch/log")"
grep -qx "game --setup 0 --days 30 --days 3 --save headless" "$scratch/log" ||
    fail "headless does not hand its options to the new game: $(cat "$scratch/log")"
grep -qx "game --load headless --days 5" "$scratch/log" || fail "headless does not load the new save"
! grep -q "stale" "$scratch/log" || fail "headless's second step loads an earlier run's save"
! grep -q "probe\|window" "$scratch/log" || fail "headless looks for a display or opens the window"

echo stale >"$scratch/b/Save/headless.brq"
run headless --fail
[ "$code" != 0 ] || fail "a first step that fails ends headless with 0"
! grep -q -- "--load" "$scratch/log" || fail "headless loads a save after its first step failed"

# Without a display run says so in one line and plays the headless game exactly as headless does.
echo stale >"$scratch/b/Save/headless.brq"
run run --days 3
[ "$code" = 0 ] || fail "run without a display ends with $code"
grep -q -- "--target Vendral VendralHeadless videoprobe$" "$scratch/log" ||
    fail "run does not build both games and the probe: $(cat "$scratch/log")"
[ "$(grep -c "no display" "$scratch/out")" = 1 ] || fail "run without a display does not say so once: $(cat "$scratch/out")"
[ "$(wc -l <"$scratch/out")" = 1 ] || fail "run without a display prints more than its line: $(cat "$scratch/out")"
grep -qx "game --setup 0 --days 30 --days 3 --save headless" "$scratch/log" ||
    fail "run without a display does not play the new game: $(cat "$scratch/log")"
grep -qx "game --load headless --days 5" "$scratch/log" || fail "run without a display does not load the new save"
! grep -q "stale\|^window" "$scratch/log" || fail "run without a display opens the window or loads an old save"

FAKE_DISPLAY=1 run run /nointro
[ "$code" = 0 ] || fail "run with a display ends with $code"
grep -qx "window /nointro in sampleworld" "$scratch/log" ||
    fail "run with a display does not start the windowed game in the sample world: $(cat "$scratch/log")"
! grep -q "^game" "$scratch/log" || fail "run with a display plays the headless game too"
! grep -q "no display" "$scratch/out" || fail "run with a display says there is none"

FAKE_DISPLAY=1 run run --help
grep -qx "window --help in sampleworld" "$scratch/log" || fail "run --help with a display is not the window's help"
run run --help
grep -qx "game --help" "$scratch/log" || fail "run --help without a display is not the headless game's help"

run test
[ "$code" = 0 ] || fail "test ends with $code"
grep -q "^ctest .* -LE single$" "$scratch/log" ||
    fail "test without arguments does not run each program whole: $(cat "$scratch/log")"
run test -R Konvoi
grep -q "^ctest .* -R Konvoi$" "$scratch/log" || fail "test does not hand its arguments to ctest: $(cat "$scratch/log")"
! grep -q -- "-LE single" "$scratch/log" || fail "test adds its own choice to the one it was given"

exit $((failures != 0))
