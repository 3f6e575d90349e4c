#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the game need.
# Idempotent: packages already present are left alone, and the package lists are read once.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build ccache pkg-config
    # the linker of both compilers: about half the default one's time for the tree's programs
    lld
    # the second compiler the tree must build with, and the fuzz targets' compiler with its libFuzzer runtime
    clang libclang-rt-14-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # localedef's character maps, for the tests that write numbers under a decimal-comma locale
    locales
    # signals and slots
    libsigc++-2.0-dev
    # archives (.cpr files are zip files); zip for making fixtures by hand
    libzip-dev zip
    # window, input and the OpenGL device, headless on Mesa's llvmpipe
    libsdl2-dev libgl-dev libgl1-mesa-dri libegl1
    # DXT encoding
    libsquish-dev
    # JPEG coding of the image library
    libjpeg62-turbo-dev
    # PNG frames of failed pixel tests
    zlib1g-dev
    # network transport
    libenet-dev
    # sound samples: OpenAL Soft output, WAV decoding
    libopenal-dev libsndfile1-dev
    # Ogg Vorbis headers checked before libsndfile reads them
    libogg-dev libvorbis-dev
    # video streams: demuxing, decoding, scaling and resampling, and the sample world's encoding
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
    # glyph rasterising, and the faces the font tests load
    libfreetype-dev fonts-dejavu-core
    # the crash reporter's mail and help: the desktop's mail and open commands
    xdg-utils
    # the crash reporter's dialogs, with the toolkit's offscreen platform and test library
    qt6-base-dev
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
