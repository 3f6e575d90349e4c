/*
 * Builds a small 16-bit WAV image in memory for tests that need sound data.
 */
#pragma once

#include "PcmWave.h"

#include <cmath>
#include <cstdint>
#include <string>

// A PCM WAV file of a steady tone.
inline std::string MakeWave(std::uint32_t frames, std::uint16_t channels = 1, std::uint32_t rate = 22050)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * channels);
    // The sine runs over the interleaved samples, so with several channels each one gets its own
    // share of the steps.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
    const std::vector<std::uint8_t> file = PcmWaveFile(samples, channels, rate);
    return std::string(reinterpret_cast<const char*>(file.data()), file.size());
}
