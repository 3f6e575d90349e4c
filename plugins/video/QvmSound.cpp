/*
 * Turns one frame's ADPCM bytes into 16-bit samples. The sound word gives the block size, the
 * output is grown once to the most samples the input can yield, and then each block's header
 * restarts the channel decoders, which are fed four-bit codes. A decoder carries just its last
 * sample and step index, so blocks do not depend on one another. A header that is refused ends the
 * decoding, while the samples of earlier blocks stay.
 */
#include "QvmSound.h"

#include "platform/win32/Messages.h"

#include <algorithm>
#include <array>

namespace NQvm
{
namespace
{
constexpr std::array<std::int32_t, 89> kImaStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<std::int32_t, 16> kImaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr std::int32_t kImaHighestIndex = 88;

// One channel's decoder, started from a block header.
struct SImaChannel
{
    // Both carry over from code to code. Once Start has returned true, index stays within 0 to 88,
    // so Decode can look up the step unchecked.
    std::int32_t sample;
    std::int32_t index;

    // False when the header's step index is out of the table: the sound ends there.
    bool Start(const std::uint8_t* header)
    {
        // The value is little-endian and signed: bytes 0xFF 0xFF give -1, not 65535.
        sample = static_cast<std::int16_t>(header[0] | header[1] << 8);
        index = header[2];
        return index <= kImaHighestIndex;
    }

    // The code must be below 16: its low three bits scale the step, bit 3 is the sign. From sample
    // 0 and index 0 (step 7), code 7 adds 0 + 7 + 3 + 1 = 11 and moves the index to 8, where the
    // step is 16.
    std::int16_t Decode(unsigned code)
    {
        const std::int32_t step = kImaStepTable[index];
        std::int32_t delta = step >> 3;
        if (code & 4)
            delta += step;
        if (code & 2)
            delta += step >> 1;
        if (code & 1)
            delta += step >> 2;
        if (code & 8)
            delta = -delta;
        sample = std::clamp(sample + delta, -32768, 32767);
        index = std::clamp(index + kImaIndexTable[code], 0, kImaHighestIndex);
        return static_cast<std::int16_t>(sample);
    }
};

std::uint32_t MonoBlockBytes(std::uint32_t low)
{
    return (low >> 1) + 4;
}

// Exactly twice the mono block, for an odd low word too: 504 and 505 both give 256 bytes in mono
// and 512 in stereo.
std::uint32_t StereoBlockBytes(std::uint32_t low)
{
    return (low & ~1u) + 8;
}

// The samples the decoding can produce, partial mono blocks included, so the buffer always holds them.
std::uint64_t MostSamples(std::uint32_t soundWord, std::uint32_t soundBytes)
{
    const std::uint32_t low = soundWord & 0xFFFF;
    if (SoundStereo(soundWord))
    {
        const std::uint32_t block = StereoBlockBytes(low);
        return std::uint64_t{soundBytes / block} * 2 * (1 + 8 * ((block - 8) / 8));
    }
    const std::uint32_t block = MonoBlockBytes(low);
    const std::uint32_t rest = soundBytes % block;
    return std::uint64_t{soundBytes / block} * (1 + 2 * (block - 4)) + (rest >= 4 ? 1 + 2 * (rest - 4) : 0);
}
} // namespace

// The mono block size serves stereo as well: with a low word of 504, 512 bytes count as two blocks
// of 1010 bytes, and the 2020 in all equal one stereo block's 505 sample pairs.
std::uint64_t DecodedSoundSize(std::uint32_t soundWord, std::uint32_t soundBytes)
{
    const std::uint32_t low = soundWord & 0xFFFF;
    return std::uint64_t{soundBytes / MonoBlockBytes(low)} * (2 * std::uint64_t{low} + 2);
}

std::uint32_t DecodeSound(std::uint32_t soundWord, const std::uint8_t* sound, std::uint32_t soundBytes,
                          std::vector<std::int16_t>& pcm)
{
    if (SoundCoding(soundWord) != kSoundImaAdpcm)
        return 0;
    const std::uint64_t promised = DecodedSoundSize(soundWord, soundBytes);
    // The loops below write to pcm without a bounds check, so the room must cover every sample
    // they can make.
    const std::uint64_t room = std::max<std::uint64_t>(promised / 2 + 1, MostSamples(soundWord, soundBytes));
    if (pcm.size() < room)
        pcm.resize(room);

    const std::uint32_t low = soundWord & 0xFFFF;
    std::size_t out = 0;
    std::uint32_t at = 0;
    if (SoundStereo(soundWord))
    {
        const std::uint32_t block = StereoBlockBytes(low);
        // A short last block is dropped in stereo, whereas the mono loop decodes one as long as
        // its four header bytes are there.
        for (; soundBytes - at >= block; at += block)
        {
            const std::uint8_t* p = sound + at;
            SImaChannel left{}, right{};
            if (!left.Start(p) || !right.Start(p + 4))
                break;
            pcm[out++] = static_cast<std::int16_t>(left.sample);
            pcm[out++] = static_cast<std::int16_t>(right.sample);
            // Eight bytes hold eight codes for the left channel, then eight for the right, low
            // half of each byte first. Decoding both in step interleaves the output.
            for (std::uint32_t group = 8; group + 8 <= block; group += 8)
                for (unsigned i = 0; i < 8; ++i)
                {
                    const unsigned shift = (i & 1) * 4;
                    pcm[out++] = left.Decode(p[group + i / 2] >> shift & 0xF);
                    pcm[out++] = right.Decode(p[group + 4 + i / 2] >> shift & 0xF);
                }
        }
    }
    else
    {
        const std::uint32_t block = MonoBlockBytes(low);
        while (soundBytes - at >= 4)
        {
            const std::uint32_t length = std::min(soundBytes - at, block);
            const std::uint8_t* p = sound + at;
            SImaChannel channel{};
            if (!channel.Start(p))
                break;
            pcm[out++] = static_cast<std::int16_t>(channel.sample);
            for (std::uint32_t i = 4; i < length; ++i)
            {
                pcm[out++] = channel.Decode(p[i] & 0xF);
                pcm[out++] = channel.Decode(p[i] >> 4);
            }
            at += length;
        }
    }
    const std::uint64_t produced = std::uint64_t{out} * 2;
    if (produced != promised)
        OutputDebugStringA("Es gab Probleme beim Sounddecoden\n");
    return static_cast<std::uint32_t>(produced);
}
} // namespace NQvm
