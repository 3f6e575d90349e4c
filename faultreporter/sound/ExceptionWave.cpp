// Writes the reporter's sound "Exception.wav": two short falling tones, 16-bit mono PCM at 22,050 Hz.
#include "PcmWave.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr std::uint32_t kRate = 22050;

// One tone with a short rise and fall, so it starts and ends without a click.
void AppendTone(std::vector<std::int16_t>& samples, double frequency, std::uint32_t frames)
{
    // 220 frames, about 10 ms at each end; a tone must be longer than both ramps together.
    const std::uint32_t edge = kRate / 100;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        double envelope = 1.0;
        // Rises from 0 at the first frame to 219/220; the fall ends at 1/220, since frames - i is
        // 1 at the last frame.
        if (i < edge)
            envelope = static_cast<double>(i) / edge;
        else if (frames - i < edge)
            envelope = static_cast<double>(frames - i) / edge;
        const double phase = 2.0 * 3.14159265358979323846 * frequency * i / kRate;
        // A peak of 9000 stays inside the 16-bit range of 32767, so the cast cannot overflow.
        samples.push_back(static_cast<std::int16_t>(9000.0 * envelope * std::sin(phase)));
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
    // Multiplied before dividing: 396900 / 100 gives 3969 frames, 0.18 s.
    const std::uint32_t toneFrames = kRate * 18 / 100;
    std::vector<std::int16_t> samples;
    AppendTone(samples, 880.0, toneFrames);
    AppendTone(samples, 587.33, toneFrames);
    const std::vector<std::uint8_t> wave = PcmWaveFile(samples, 1, kRate);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "%s: %s cannot be written\n", argv[0], argv[1]);
        return 1;
    }
    const bool written = std::fwrite(wave.data(), 1, wave.size(), file) == wave.size();
    // fclose stands first so that the file is closed after a short write too; it also reports
    // bytes lost in the last flush.
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "%s: %s cannot be written\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
