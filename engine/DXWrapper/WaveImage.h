#pragma once

// A WAV file in memory, read with the image's size as the bound: the wave format of the leading "fmt "
// chunk and where the "data" chunk's samples lie.

#include "dsound.h"

#include <cstddef>

class CWaveImage
{
public:
    enum class EResult
    {
        NotRiff, // the image does not begin with "RIFF": nothing to load, and no error
        Ok,
        Malformed, // a chunk or the format runs past the image, or a chunk is missing
    };

    EResult Read(const void* image, std::size_t size);

    const WAVEFORMATEX& Format() const { return m_format; }
    const BYTE* Samples() const { return m_samples; }
    DWORD SampleBytes() const { return m_sampleBytes; }
    // Why a malformed image was refused.
    const char* Problem() const { return m_problem; }

private:
    WAVEFORMATEX m_format = {};
    const BYTE* m_samples = nullptr;
    DWORD m_sampleBytes = 0;
    const char* m_problem = "";
};
