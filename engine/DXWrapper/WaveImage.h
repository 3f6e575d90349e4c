#pragma once

// A WAV file in memory, read with the image's size as the bound: the wave format of the leading "fmt "
// chunk and where the "data" chunk's samples lie.

#include "dsound.h"

#include <cstddef>
#include <vector>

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

    // The whole format block the file gives: the wave format and, directly behind it, the cbSize bytes of
    // its extension that the chunk holds, so that whoever reads cbSize bytes further stays inside it.
    const WAVEFORMATEX& Format() const { return *reinterpret_cast<const WAVEFORMATEX*>(m_formatBlock.data()); }
    std::size_t FormatBytes() const { return m_formatBlock.size(); }
    const BYTE* Samples() const { return m_samples; }
    DWORD SampleBytes() const { return m_sampleBytes; }
    // Why a malformed image was refused.
    const char* Problem() const { return m_problem; }

private:
    std::vector<BYTE> m_formatBlock = std::vector<BYTE>(sizeof(WAVEFORMATEX));
    const BYTE* m_samples = nullptr;
    DWORD m_sampleBytes = 0;
    const char* m_problem = "";
};
