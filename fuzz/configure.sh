#!/usr/bin/env bash
# fuzz/configure.sh FOLDER: configures the clang tree of the fuzz targets and of the sanitizer tests in FOLDER
# (fuzz/FuzzFlags.cmake has its flags). fuzz/run.sh and .ci/sanitizers share it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DVENDRAL_FUZZ=ON >/dev/null
