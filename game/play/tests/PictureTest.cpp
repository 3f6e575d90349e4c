// The stored pictures' reader against the writer, and the comparison's tolerance.
#include "PlayDriver.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// The four channels follow different formulas in B, G, R, A order, so swapped channels, rows or
// columns change the bytes. The casts wrap at 256: at x = 40 the blue is 280 - 256 = 24.
std::vector<std::uint8_t> Gradient(int width, int height)
{
    std::vector<std::uint8_t> bgra;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgra.insert(bgra.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                                     static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(255 - x)});
    return bgra;
}
} // namespace

TEST(PlayPictures, TheReaderGivesBackWhatTheWriterWrote)
{
    CTempFolder folder("playpictures");
    const std::string path = (folder.Path() / "gradient.png").string();
    // Neither side is a multiple of four, so a row length rounded up by the writer or the reader
    // would shift the pixels.
    const std::vector<std::uint8_t> bgra = Gradient(37, 23);
    ASSERT_TRUE(NPngWriter::Write(path, 37, 23, bgra));
    NPngReader::SPicture picture;
    std::string reason;
    ASSERT_TRUE(NPngReader::Read(path, picture, reason)) << reason;
    EXPECT_EQ(picture.width, 37);
    EXPECT_EQ(picture.height, 23);
    EXPECT_TRUE(picture.bgra == bgra);
}

// A file cut short, with a changed byte or no PNG at all is refused with its reason, the picture as it was.
TEST(PlayPictures, ABrokenFileIsRefusedAndChangesNothing)
{
    CTempFolder folder("playpictures");
    const std::string path = (folder.Path() / "good.png").string();
    ASSERT_TRUE(NPngWriter::Write(path, 8, 8, Gradient(8, 8)));
    const std::string good = folder.Read("good.png");
    struct SCase
    {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, so byte 40 is the last
    // letter of the next chunk's type, which the chunk's checksum covers.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
    const SCase cases[] = {{"cut short", good.substr(0, good.size() / 2)},
                           {"a changed byte", flipped},
                           {"no PNG", "GIF89a and more bytes"},
                           {"empty", ""}};
    for (const SCase& c : cases)
    {
        folder.Write("bad.png", c.bytes);
        NPngReader::SPicture picture;
        // The width of 3 is a marker: a reader that fills in the picture before it refuses the
        // file would overwrite it.
        picture.width = 3;
        std::string reason;
        EXPECT_FALSE(NPngReader::Read((folder.Path() / "bad.png").string(), picture, reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(picture.width, 3) << c.name;
        EXPECT_TRUE(picture.bgra.empty()) << c.name;
    }
    NPngReader::SPicture picture;
    std::string reason;
    // This name was never written in the folder, so a missing file has to come back as false too.
    EXPECT_FALSE(NPngReader::Read((folder.Path() / "none.png").string(), picture, reason));
}

// Up to 2 in a channel is the same pixel; up to one pixel in a thousand may differ more.
TEST(PlayPictures, TheComparisonAllowsTwoAChannelAndOnePixelInAThousand)
{
    const int width = 100;
    const int height = 20; // 2000 pixels: 2 may differ
    const std::vector<std::uint8_t> expected = Gradient(width, height);
    std::vector<std::uint8_t> actual = expected;
    // Each blue value moves by exactly the allowed 2, downwards from 253 on so that the byte can't
    // wrap: 252 becomes 254, 253 becomes 251.
    for (std::size_t i = 0; i < actual.size(); i += 4)
        actual[i] = static_cast<std::uint8_t>(actual[i] < 253 ? actual[i] + 2 : actual[i] - 2);
    EXPECT_TRUE(NPlay::Compare(width, height, actual, expected, nullptr).Passes());
    // Flipping the top bit moves a value by 128 in either direction. Pixel 0 gets it in green and
    // pixel 500 in red.
    actual[1] = static_cast<std::uint8_t>(actual[1] ^ 0x80);
    actual[4 * 500 + 2] = static_cast<std::uint8_t>(actual[4 * 500 + 2] ^ 0x80);
    std::vector<std::uint8_t> difference;
    NPlay::SComparison two = NPlay::Compare(width, height, actual, expected, &difference);
    EXPECT_EQ(two.differing, 2u);
    EXPECT_TRUE(two.Passes());
    EXPECT_EQ(difference[2], 255) << "a differing pixel is red";
    EXPECT_EQ(difference[4 * 1 + 2], expected[4 * 1 + 2] / 4) << "the rest is the stored picture dimmed";
    // The third pixel is off by 3, the smallest step beyond the tolerance.
    actual[4 * 900 + 1] = static_cast<std::uint8_t>(actual[4 * 900 + 1] + 3);
    EXPECT_FALSE(NPlay::Compare(width, height, actual, expected, nullptr).Passes()) << "three of 2000";
    // One byte short of 8000 is enough for the sizes to count as different.
    actual.pop_back();
    EXPECT_FALSE(NPlay::Compare(width, height, actual, expected, nullptr).Passes()) << "another size";
}
