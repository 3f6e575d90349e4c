#pragma once

// Writes QVM videos for the sample data, the tests, the fuzz seeds and the benchmark: header, frame table and
// frames of JPEG pictures coded here with libjpeg-turbo, with sound given as bytes.

#include <cstdint>
#include <functional>
#include <vector>

namespace NQvmWriter
{
using CBytes = std::vector<std::uint8_t>;

struct SFrame
{
    CBytes picture;
    CBytes sound;
};

struct SVideo
{
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::uint32_t framesPerSecond = 15;
    std::uint32_t soundWord = 0;
    std::vector<SFrame> frames;
};

// The file: table positions count from the first frame's offset, the last entry closes the last frame.
CBytes Write(const SVideo& video);

// A baseline JFIF picture; rgb(x, y) gives 0xRRGGBB.
CBytes Jpeg(unsigned width, unsigned height, const std::function<std::uint32_t(unsigned, unsigned)>& rgb,
            int quality = 95);
CBytes SolidJpeg(unsigned width, unsigned height, std::uint32_t rgb);

// A video of `frames` frames that all show the one solid picture.
SVideo SolidVideo(unsigned frames, std::uint32_t rgb = 0x808080, std::uint32_t framesPerSecond = 15);

// The sound word of IMA ADPCM with s samples per channel in a block.
std::uint32_t ImaSoundWord(unsigned samplesPerBlock, bool stereo);
} // namespace NQvmWriter
