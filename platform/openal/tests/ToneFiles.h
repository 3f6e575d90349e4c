#pragma once

// Sound files for the streaming tests, written by libsndfile itself: a sine tone in any format it writes.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace NToneFiles
{
// `format` as libsndfile's SF_FORMAT_* (major | subtype). Empty when libsndfile refuses the format.
inline std::vector<std::uint8_t> Tone(int format, int rate, int frames, double hz, double amplitude)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vendral_tone_" + std::to_string(::getpid()) + "_" + std::to_string(format) + ".snd");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f)
        samples[static_cast<std::size_t>(f)] =
            static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * hz * f / rate));
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    return bytes;
}

inline std::vector<std::uint8_t> Wav(int rate, int frames, double hz, double amplitude)
{
    return Tone(SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, frames, hz, amplitude);
}

inline std::vector<std::uint8_t> Ogg(int rate, int frames, double hz, double amplitude)
{
    return Tone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, frames, hz, amplitude);
}

// Root mean square of one channel of interleaved samples.
inline double Rms(const std::vector<float>& samples, int channels, int channel)
{
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += static_cast<std::size_t>(channels))
    {
        sum += static_cast<double>(samples[i]) * samples[i];
        ++n;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}
} // namespace NToneFiles
