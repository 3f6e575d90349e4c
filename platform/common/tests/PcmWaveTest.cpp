#include "PcmWave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(PcmWaveTest, TheFileIsLaidOutAsTheFormatHasIt)
{
    // One stereo frame (1, -2) at 8,000 Hz: 44 bytes of header, 4 of data.
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V',  'E',  // RIFF, 36 + 4 bytes follow
        'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   2,    0,    // PCM, two channels
        0x40, 0x1F, 0,   0,   0x00, 0x7D, 0, 0, 4,   0,   16,   0,    // 8000 Hz, 32000 bytes/s, 4, 16 bits
        'd',  'a',  't', 'a', 4,    0,    0, 0, 1,   0,   0xFE, 0xFF, // the frame
    };
    EXPECT_EQ(PcmWaveFile({1, -2}, 2, 8000), expected);
}
