#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the game need.
# Idempotent: packages already present are left alone, and the package lists are read once.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build ccache pkg-config
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # signals and slots
    libsigc++-2.0-dev
    # archives (.cpr files are zip files); zip for making fixtures by hand
    libzip-dev zip
    # window, input and the OpenGL device, headless on Mesa's llvmpipe
    libsdl2-dev libgl-dev libgl1-mesa-dri libegl1
    # DXT encoding
    libsquish-dev
    # PNG frames of failed pixel tests
    zlib1g-dev
    # network transport
    libenet-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
