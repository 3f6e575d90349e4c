#!/usr/bin/env bash
# build.sh's own decisions, with its install script, cmake and the game replaced by recorders in a scratch copy:
# what it refuses before installing anything, what it builds for "run", what it hands the game, and that the
# second step of "run" never loads an earlier run's save.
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
chmod +x "$scratch/install.sh" "$scratch/fakebin/cmake" "$scratch/fakebin/ctest" "$scratch/b/bin/VendralHeadless"
run() {
    rm -f "$scratch/log"
    (cd "$scratch" && PATH="$scratch/fakebin:$PATH" BUILD_DIR=b JOBS=1 ./build.sh "$@" >"$scratch/out" 2>"$scratch/err")
    code=$?
    touch "$scratch/log"
}

run nonsense
[ "$code" = 2 ] || fail "an unknown mode ends with $code, not 2"
grep -q "usage:" "$scratch/err" || fail "an unknown mode prints no usage"
! grep -q install "$scratch/log" || fail "an unknown mode installs before it is refused"

run run --save mine
[ "$code" = 2 ] || fail "run --save ends with $code, not 2"
! grep -q install "$scratch/log" || fail "run --save installs before it is refused"

run run --help
[ "$code" = 0 ] || fail "run --help ends with $code"
grep -qx "game --help" "$scratch/log" || fail "run --help does not print the game's help: $(cat "$scratch/log")"
[ "$(grep -c '^game' "$scratch/log")" = 1 ] || fail "run --help plays a game"

mkdir -p "$scratch/b/Save"
echo stale >"$scratch/b/Save/headless.brq"
run run --days 3
[ "$code" = 0 ] || fail "run ends with $code"
grep -q -- "--target VendralHeadless" "$scratch/log" || fail "run builds more than the game: $(cat "$scratch/log")"
grep -qx "game --setup 0 --days 30 --days 3 --save headless" "$scratch/log" ||
    fail "run does not hand its options to the new game: $(cat "$scratch/log")"
grep -qx "game --load headless --days 5" "$scratch/log" || fail "run does not load the new save"
! grep -q "stale" "$scratch/log" || fail "run's second step loads an earlier run's save"

echo stale >"$scratch/b/Save/headless.brq"
run run --fail
[ "$code" != 0 ] || fail "a first step that fails ends run with 0"
! grep -q -- "--load" "$scratch/log" || fail "run loads a save after its first step failed"

run test
[ "$code" = 0 ] || fail "test ends with $code"
grep -q "^ctest .* -LE single$" "$scratch/log" ||
    fail "test without arguments does not run each program whole: $(cat "$scratch/log")"
run test -R Konvoi
grep -q "^ctest .* -R Konvoi$" "$scratch/log" || fail "test does not hand its arguments to ctest: $(cat "$scratch/log")"
! grep -q -- "-LE single" "$scratch/log" || fail "test adds its own choice to the one it was given"

exit $((failures != 0))
