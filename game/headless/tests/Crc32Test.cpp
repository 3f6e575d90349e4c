/*
 * Compares the checksum function with known results, for whole inputs, an empty one and one fed in
 * pieces.
 */
#include "Crc32.h"

#include <gtest/gtest.h>

#include <string>

// The published check values of the zip CRC-32.
TEST(Crc32, CheckValues)
{
    const std::string nine = "123456789";
    EXPECT_EQ(Crc32(nine.data(), nine.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32(fox.data(), fox.size()), 0x414FA339u);
}

TEST(Crc32, ContinuesOverPieces)
{
    const std::string nine = "123456789";
    // The CRC of "1234" is passed in as the start value for "56789".
    EXPECT_EQ(Crc32(nine.data() + 4, 5, Crc32(nine.data(), 4)), 0xCBF43926u);
}
