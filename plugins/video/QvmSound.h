#pragma once

#include <cstdint>
#include <vector>

// The sound of a QVM frame: IMA ADPCM blocks as a WAVE file of format tag 0x0011 holds them, described by the
// header's sound word (bits 16 to 19 the coding, bit 30 stereo, the low 16 bits the samples per block less one).
namespace NQvm
{
constexpr std::uint32_t kSoundImaAdpcm = 1;

inline std::uint32_t SoundCoding(std::uint32_t soundWord)
{
    return soundWord >> 16 & 0xF;
}
inline bool SoundStereo(std::uint32_t soundWord)
{
    return (soundWord & 0x40000000u) != 0;
}

// The size in bytes of 16-bit PCM that the sound word promises for so many bytes of sound.
std::uint64_t DecodedSoundSize(std::uint32_t soundWord, std::uint32_t soundBytes);

// Decodes one frame's sound into pcm (grown when too small, never shrunk; left and right interleaved in
// stereo) and returns the bytes produced; 0 for any coding but IMA ADPCM. A size other than the promised one
// is reported to the debugger output; the samples produced stay.
std::uint32_t DecodeSound(std::uint32_t soundWord, const std::uint8_t* sound, std::uint32_t soundBytes,
                          std::vector<std::int16_t>& pcm);
} // namespace NQvm
