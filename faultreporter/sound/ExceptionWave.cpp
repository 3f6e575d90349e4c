// Writes the reporter's sound "Exception.wav": two short falling tones, 16-bit mono PCM at 22,050 Hz.
#include "ByteWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr std::uint32_t kRate = 22050;

// One tone with a short rise and fall, so it starts and ends without a click.
void AppendTone(CByteWriter& out, double frequency, std::uint32_t frames)
{
    const std::uint32_t edge = kRate / 100;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        double envelope = 1.0;
        if (i < edge)
            envelope = static_cast<double>(i) / edge;
        else if (frames - i < edge)
            envelope = static_cast<double>(frames - i) / edge;
        const double phase = 2.0 * 3.14159265358979323846 * frequency * i / kRate;
        out.I16(static_cast<std::int16_t>(9000.0 * envelope * std::sin(phase)));
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "ExceptionWave");
        return 2;
    }
    const std::uint32_t toneFrames = kRate * 18 / 100;
    const std::uint32_t dataSize = 2 * toneFrames * 2;
    CByteWriter out;
    out.Bytes("RIFF", 4);
    out.U32(36 + dataSize);
    out.Bytes("WAVE", 4);
    out.Bytes("fmt ", 4);
    out.U32(16);
    out.U16(1);
    out.U16(1);
    out.U32(kRate);
    out.U32(kRate * 2);
    out.U16(2);
    out.U16(16);
    out.Bytes("data", 4);
    out.U32(dataSize);
    AppendTone(out, 880.0, toneFrames);
    AppendTone(out, 587.33, toneFrames);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "%s: %s cannot be written\n", argv[0], argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.Data().data(), 1, out.Size(), file) == out.Size();
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "%s: %s cannot be written\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
