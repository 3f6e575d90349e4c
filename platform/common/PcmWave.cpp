/*
 * Writes a 44-byte header, then the samples; the sizes come from the sample count up front, so
 * nothing is patched later.
 */
#include "PcmWave.h"

#include "ByteWriter.h"

std::vector<std::uint8_t> PcmWaveFile(const std::vector<std::int16_t>& samples, std::uint16_t channels,
                                      std::uint32_t rate)
{
    CByteWriter out;
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    out.Bytes("RIFF", 4);
    // Counts what follows this field: 4 for "WAVE", 24 for "fmt ", 8 for the "data" header.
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
    for (const std::int16_t sample : samples)
        out.I16(sample);
    return out.Take();
}
