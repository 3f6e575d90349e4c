#!/usr/bin/env bash
# ./build.sh run [options]       installs, builds the game and starts Vendral in its window on the sample world
#                                (build/sampleworld) when SDL can open a video device (a short probe); else it
#                                says in one line that there is no display and plays the headless game as
#                                "headless" does. The options go to the game it starts; ./build.sh run --help
#                                prints that game's help
# ./build.sh headless [options]  installs, builds the headless game (the sample world included) and plays it: 30
#                                days of a new game from set-up 0, saved as "headless", then 5 days more from that
#                                save; the options (those of VendralHeadless --help but --save, --load, --host and
#                                --join) go to the new game; ./build.sh headless --help prints the game's help
# ./build.sh test [args]         installs, builds everything and runs all tests: each test program whole in one
#                                process in a random order, and the tests that are no test program's; args given
#                                go to ctest in place of that choice (none: -LE single)
# WARNINGS_AS_ERRORS=ON builds the product code with warnings as errors, as CI does.
# LINE_TABLES_ONLY=ON keeps only line tables as debug information, as CI does: a faster build.
# TEST_JOBS=N runs N tests at once (default JOBS, else one a core).
# Each step prints its wall and processor time.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/steps.sh

usage() {
    echo "usage: $0 run [Vendral options, or VendralHeadless options without a display] | run --help |" \
        "headless [VendralHeadless options but --save, --load, --host and --join] | headless --help |" \
        "test [ctest args...]" >&2
}

mode="${1:-run}"
shift || true
# Everything that can be refused is refused before anything is installed or built.
help=0
case "$mode" in
    run | headless)
        for arg in "$@"; do
            case "$arg" in
                --help | -h) help=1 ;;
                --save | --load | --host | --join)
                    echo "$0: $mode saves the new game as \"headless\" and loads it again itself; $arg is for" \
                        "build/bin/VendralHeadless run by hand" >&2
                    usage
                    exit 2
                    ;;
            esac
        done
        ;;
    test) ;;
    *)
        echo "$0: \"$mode\" is no mode" >&2
        usage
        exit 2
        ;;
esac

step install ./install.sh

build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
step configure cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DVENDRAL_WARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" \
    -DVENDRAL_LINE_TABLES_ONLY="${LINE_TABLES_ONLY:-OFF}" >/dev/null

# The headless game twice: a new game saved as "headless", then 5 days more loaded from that save.
play_headless() {
    # The saves land in the build folder's "Save", beside the programs' build, not in the sources.
    cd "$build_dir"
    if [ "$help" = 1 ]; then
        exec bin/VendralHeadless --help
    fi
    # The second step loads what the first one saved, never a save of an earlier run.
    rm -f Save/headless.brq
    step "play 30 days" bin/VendralHeadless --setup 0 --days 30 "$@" --save headless
    step "play 5 days more" bin/VendralHeadless --load headless --days 5
}

case "$mode" in
    run)
        # Both games, the sample world they play in and the probe, not every test and fuzz replay.
        step build cmake --build "$build_dir" -j "$jobs" --target Vendral VendralHeadless videoprobe
        if "$build_dir/bin/videoprobe" 2>/dev/null; then
            # The windowed game mounts the archives of its working folder.
            cd "$build_dir/sampleworld"
            if [ "$help" = 1 ]; then
                exec ../bin/Vendral --help
            fi
            step "play in the window" ../bin/Vendral "$@"
        else
            echo "$0: no display (SDL cannot open a video device): playing the headless game instead"
            play_headless "$@"
        fi
        ;;
    headless)
        # The game and the sample world it plays in, not every test and fuzz replay.
        step build cmake --build "$build_dir" -j "$jobs" --target VendralHeadless
        play_headless "$@"
        ;;
    test)
        step build cmake --build "$build_dir" -j "$jobs"
        cd "$build_dir"
        export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
        # The DXT compressor's OpenMP threads otherwise spin between its calls and take the cores from the tests
        # run beside them.
        export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
        # The tests that run this script themselves do not add their steps to CI's table.
        # A test program's start costs more than most of its tests, so each runs once whole (its tests one a
        # process are labelled single; plain ctest runs those too).
        [ $# -gt 0 ] || set -- -LE single
        step tests env -u STEP_TIMES ctest --output-on-failure -j "${TEST_JOBS:-$jobs}" "$@"
        ;;
esac
