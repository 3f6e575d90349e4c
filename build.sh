#!/usr/bin/env bash
# ./build.sh run    installs, builds everything (the sample world included) and plays the headless game: 30 days
#                   of a new game, saved as "headless", then 5 days more from that save
# ./build.sh test   installs, builds everything and runs all tests
# Each step prints its wall and processor time.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/steps.sh

mode="${1:-run}"
shift || true
step install ./install.sh

build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
step configure cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
step build cmake --build "$build_dir" -j "$jobs"

case "$mode" in
    run)
        # The saves land in the build folder's "Save", beside the programs' build, not in the sources.
        cd "$build_dir"
        step "play 30 days" bin/VendralHeadless --setup 0 --days 30 --save headless "$@"
        step "play 5 days more" bin/VendralHeadless --load headless --days 5
        ;;
    test)
        cd "$build_dir"
        export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
        step tests ctest --output-on-failure -j "$jobs" "$@"
        ;;
    *)
        echo "usage: $0 run [args...] | test [ctest args...]" >&2
        exit 2
        ;;
esac
