#include "MessageSink.h"
#include "QvmSound.h"
#include "QvmWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CSoundSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { debug += text; }
    std::string debug;
};

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override { NWin32::SetMessageSink(&m_sink); }
    void TearDown() override { NWin32::SetMessageSink(nullptr); }

    std::vector<std::int16_t> Decode(std::uint32_t word, const std::vector<std::uint8_t>& bytes)
    {
        std::vector<std::int16_t> pcm;
        const std::uint32_t produced =
            NQvm::DecodeSound(word, bytes.data(), static_cast<std::uint32_t>(bytes.size()), pcm);
        EXPECT_EQ(0u, produced % 2);
        EXPECT_LE(produced / 2, pcm.size());
        pcm.resize(produced / 2);
        return pcm;
    }

    CSoundSink m_sink;
};

constexpr const char* kSoundTrouble = "Es gab Probleme beim Sounddecoden\n";
} // namespace

// Worked by hand with the IMA step table (7, 8, … 16 at 8, 19 at 10, 41 at 18, 32767 at 88).
TEST_F(SoundTest, MonoBlocksDecodeByTheImaRule)
{
    struct SCase
    {
        std::vector<std::uint8_t> block;
        std::vector<std::int16_t> samples;
    };
    const SCase cases[] = {
        {{0x00, 0x00, 0x00, 0x00, 0x07}, {0, 11, 13}},
        {{0x64, 0x00, 0x0A, 0x00, 0x8F}, {100, 66, 61}},
        {{0xF8, 0x7F, 0x58, 0x00, 0x07}, {32760, 32767, 32767}},
        {{0x08, 0x80, 0x58, 0x00, 0x8F}, {-32760, -32768, -32768}},
        // A step index above the table ends the sound at once.
        {{0x64, 0x00, 0x59, 0x00, 0x8F}, {}},
        // Two blocks; the second's index 89 ends the sound after the first.
        {{0x64, 0x00, 0x0A, 0x00, 0x8F, 0x00, 0x00, 0x59, 0x00, 0x07}, {100, 66, 61}},
    };
    for (const SCase& c : cases)
    {
        m_sink.debug.clear();
        EXPECT_EQ(c.samples, Decode(NQvmWriter::ImaSoundWord(3, false), c.block)) << c.block.size();
        const bool complete =
            c.samples.size() * 2 ==
            NQvm::DecodedSoundSize(NQvmWriter::ImaSoundWord(3, false), static_cast<std::uint32_t>(c.block.size()));
        EXPECT_EQ(!complete, m_sink.debug == kSoundTrouble) << c.block.size();
    }
}

TEST_F(SoundTest, StereoBlocksInterleaveLeftAndRight)
{
    // Left header 0 at index 0, right header 100 at index 10, then 8 left codes (7, 0 × 7) and 8 right codes
    // (15, 8, 0 × 6).
    const std::vector<std::uint8_t> block = {0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x0A, 0x00,
                                             0x07, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00};
    const std::vector<std::int16_t> pairs = {0, 100, 11, 66, 13, 61, 14, 65, 15, 69, 16, 72, 17, 75, 18, 78, 19, 80};
    EXPECT_EQ(pairs, Decode(NQvmWriter::ImaSoundWord(9, true), block));
    EXPECT_TRUE(m_sink.debug.empty());
    // Only whole stereo blocks are decoded.
    std::vector<std::uint8_t> longer = block;
    longer.insert(longer.end(), block.begin(), block.begin() + 12);
    EXPECT_EQ(pairs, Decode(NQvmWriter::ImaSoundWord(9, true), longer));
    // The right channel's index 89 ends it too.
    std::vector<std::uint8_t> badRight = block;
    badRight[6] = 89;
    EXPECT_TRUE(Decode(NQvmWriter::ImaSoundWord(9, true), badRight).empty());
}

TEST_F(SoundTest, DecodedSizeFollowsTheSoundWord)
{
    struct SCase
    {
        unsigned samples;
        bool stereo;
        std::uint32_t bytes;
        std::uint64_t decoded;
    };
    const SCase cases[] = {
        {3, false, 10, 12},        // 2 blocks of 5 bytes, 3 samples each
        {9, true, 16, 36},         // 16 / 8 × 18
        {1017, false, 1024, 4068}, // 2 blocks of 512 bytes
        {1017, false, 1023, 2034}, // the partial block does not count
        {505, true, 2048, 8080},   // 2048 / 256 × 1010: 4 blocks of 505 pairs
        {9, false, 3, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.decoded, NQvm::DecodedSoundSize(NQvmWriter::ImaSoundWord(c.samples, c.stereo), c.bytes))
            << c.samples << " " << c.bytes;
}

TEST_F(SoundTest, OnlyImaAdpcmIsDecoded)
{
    const std::vector<std::uint8_t> block = {0x64, 0x00, 0x0A, 0x00, 0x8F};
    for (std::uint32_t coding : {0u, 2u, 15u})
    {
        std::vector<std::int16_t> pcm(4, 7);
        EXPECT_EQ(0u, NQvm::DecodeSound(coding << 16 | 2, block.data(), 5, pcm)) << coding;
        EXPECT_EQ(std::vector<std::int16_t>(4, 7), pcm) << coding;
    }
}

// A sound of one and a half blocks: the partial block is decoded too, so the buffer must hold it.
TEST_F(SoundTest, PartialMonoBlockFitsTheBuffer)
{
    const std::vector<std::uint8_t> bytes = {0x64, 0x00, 0x0A, 0x00, 0x8F, 0x00, 0x00, 0x00, // 9 samples
                                             0x00, 0x00, 0x00, 0x00, 0x07, 0x00};            // 5 samples
    std::vector<std::int16_t> pcm;
    const std::uint32_t produced = NQvm::DecodeSound(NQvmWriter::ImaSoundWord(9, false), bytes.data(), 14, pcm);
    EXPECT_EQ(28u, produced);
    ASSERT_GE(pcm.size(), 14u);
    pcm.resize(14);
    EXPECT_EQ((std::vector<std::int16_t>{100, 66, 61, 65, 69, 72, 75, 78, 80, 0, 11, 13, 14, 15}), pcm);
    EXPECT_EQ(kSoundTrouble, m_sink.debug) << "18 bytes were promised";
}
