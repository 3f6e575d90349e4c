#pragma once

#include "ByteWriter.h"

#include <cmath>
#include <cstdint>
#include <string>

// A PCM WAV file written out from the format's layout: RIFF, "fmt " (16 bytes), "data".
inline std::string MakeWave(std::uint32_t frames, std::uint16_t channels = 1, std::uint32_t rate = 22050)
{
    CByteWriter out;
    const std::uint32_t dataSize = frames * channels * 2;
    out.Bytes("RIFF", 4);
    out.U32(36 + dataSize);
    out.Bytes("WAVE", 4);
    out.Bytes("fmt ", 4);
    out.U32(16);
    out.U16(1);
    out.U16(channels);
    out.U32(rate);
    out.U32(rate * channels * 2);
    out.U16(static_cast<std::uint16_t>(channels * 2));
    out.U16(16);
    out.Bytes("data", 4);
    out.U32(dataSize);
    for (std::uint32_t i = 0; i < frames * channels; ++i)
        out.I16(static_cast<std::int16_t>(8000.0 * std::sin(i * 0.05)));
    return std::string(reinterpret_cast<const char*>(out.Data().data()), out.Size());
}
