/*
 * Checks the binary layouts by byte offset: each test fills a record or parses a short
 * description, then reads sizes, numbers and names back from the returned vector. Nothing touches
 * the disk. The offsets are written out as numbers and not taken from the writers, so a moved
 * field shows up as a failure. Over-long names are used repeatedly to prove that a field's last
 * byte stays zero.
 */
#include "ScreenWriter.h"
#include "ControlRecords.h"
#include "GameRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace
{
// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, because a
// byte of 128 or more shifted by 24 does not fit a signed int. The offset is not checked, so the
// callers assert the size first.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}
} // namespace

TEST(ScreenWriterTest, RecordSizesFollowTheVersion)
{
    SScreenDrawable drawable;
    drawable.sounds.emplace_back(4, "click.wav");
    const struct
    {
        std::uint32_t version;
        std::size_t classRecord;
        // One sound is attached, so each total is the fixed part plus 272, while the size word at
        // byte 8 must give the fixed part alone.
        std::size_t drawableRecord;
    } cases[] = {{13, 416, 304 + 272}, {12, 416, 48 + 272}, {11, 416, 48 + 272}, {10, 284, 48 + 272}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(WriteClassRecord(drawable, c.version).size(), c.classRecord);
        const auto record = WriteDrawableRecord(drawable, c.version);
        ASSERT_EQ(record.size(), c.drawableRecord);
        EXPECT_EQ(U32At(record, 8), c.version >= 13 ? 304u : 48u);
        // The sound count follows the tag, the size and six numbers, 8 + 4 + 24 = 36, and the 256
        // zero bytes of version 13 push it to 292.
        EXPECT_EQ(U32At(record, c.version >= 13 ? 292 : 36), 1u);
    }
}

TEST(ScreenWriterTest, TextDescriptionNestsChildrenUnderTheScreen)
{
    const auto bytes = WriteScreenFromText("version 13\n"
                                           "screen Main 0 0 800 600\n"
                                           "{\n"
                                           "drawable A 10 20 30 40 flags 1 data 0102\n"
                                           "sound 9 hover.wav\n"
                                           "}\n");
    // Header, the screen's class record, record, screen record and count, then the child.
    const std::size_t screen = 28 + 416 + 304 + 568 + 4;
    // The child begins at 28 + 416 + 304 + 568 + 4 = 1320 and adds 416 + 304 + 272 + 2 = 994
    // bytes, 2314 in all.
    ASSERT_EQ(bytes.size(), screen + 416 + 304 + 272 + 2);
    EXPECT_EQ(std::memcmp(bytes.data(), "K2DFILE", 7), 0);
    EXPECT_EQ(U32At(bytes, 12), 13u);
    // In a class record the class name starts at 16, after tag, size and a zero word; the window
    // name follows its 64 bytes, at 80.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[28 + 16])), "CScreen");
    EXPECT_EQ(U32At(bytes, screen - 4), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[screen + 80])), "A");
    // In the common record x is at 12, after tag and size, and the flags at 12 + 4 x 4 = 28.
    EXPECT_EQ(U32At(bytes, screen + 416 + 12), 10u);
    EXPECT_EQ(U32At(bytes, screen + 416 + 28), 1u);
    // The hexadecimal data comes last, after the sound, although the sound's line follows it in
    // the text.
    EXPECT_EQ(bytes[bytes.size() - 2], 1);
    EXPECT_EQ(bytes.back(), 2);
}

TEST(ScreenWriterTest, LongNamesEndInsideTheirField)
{
    SScreenDrawable drawable;
    drawable.className = std::string(100, 'C');
    const auto record = WriteClassRecord(drawable, 13);
    // The field is 64 bytes from offset 16: letters up to its byte 62, the ending zero at 63.
    EXPECT_EQ(record[16 + 62], 'C');
    EXPECT_EQ(record[16 + 63], 0);
}

TEST(ScreenWriterTest, BadDescriptionsNameTheirLine)
{
    // In turn: missing numbers, two top drawables, an open brace, a flag that is no number, a lone
    // closing brace and an unknown word. Only the exception type is checked, not the text.
    for (const char* text : {"screen A 0 0\n", "drawable A 0 0 1 1\ndrawable B 0 0 1 1\n", "screen A 0 0 1 1\n{\n",
                             "drawable A 0 0 1 1 flags x\n", "}\n", "bogus\n"})
    {
        SCOPED_TRACE(text);
        EXPECT_THROW(WriteScreenFromText(text), std::runtime_error);
    }
}

TEST(ScreenWriterTest, DiagramAndVideoRecords)
{
    SDiagramRecord diagram;
    diagram.setting = -4;
    diagram.font = "fonts\\chart.font";
    diagram.background = std::string(300, 'b');
    const auto chart = WriteDiagramRecord(diagram);
    // Size and setting take 8 bytes, the font 256 up to 263 and the background 264 up to 527.
    ASSERT_EQ(chart.size(), 528u);
    EXPECT_EQ(U32At(chart, 0), 528u);
    EXPECT_EQ(U32At(chart, 4), 0xFFFFFFFCu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&chart[8])), "fonts\\chart.font");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&chart[264])), std::string(263, 'b'));
    EXPECT_EQ(chart[527], 0);

    SVideoRecord video;
    video.file = "video/intro.qvm";
    video.stretchHorizontal = true;
    video.keptFlag = true;
    const auto film = WriteVideoRecord(video);
    ASSERT_EQ(film.size(), 272u);
    EXPECT_EQ(U32At(film, 0), 272u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&film[4])), "video/intro.qvm");
    // The name field covers bytes 4 to 259, so the three flags sit at 260 to 262, one byte each,
    // before nine zeros.
    EXPECT_EQ(film[260], 0) << "stretch vertical";
    EXPECT_EQ(film[261], 1) << "stretch horizontal";
    EXPECT_EQ(film[262], 1) << "kept";
    for (std::size_t i = 263; i < 272; ++i)
        EXPECT_EQ(film[i], 0) << i;
}

TEST(ScreenWriterTest, SceneRecordsHoldBothNamesInTheirFields)
{
    S3DSceneRecord scene;
    scene.scene = "scenes/shipyard.xml";
    scene.camera = std::string(300, 'c');
    const auto bytes = Write3DSceneRecord(scene);
    // 4 + 256 + 264 = 524: the scene's field ends at 259 and the camera's at 523.
    ASSERT_EQ(bytes.size(), 524u);
    EXPECT_EQ(U32At(bytes, 0), 524u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "scenes/shipyard.xml");
    EXPECT_EQ(bytes[259], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[260])), std::string(263, 'c'))
        << "a name too long is cut to leave the field's zero";
    EXPECT_EQ(bytes[523], 0);
}

TEST(ScreenWriterTest, StretchBgRecordHoldsNinePageNamesAndParts)
{
    std::array<std::string, 9> pages;
    pages[0] = "scripts/menu/panel.page";
    pages[8] = std::string(300, 'p');
    const std::array<std::int32_t, 9> parts{0, -1, 2, 3, 4, 5, 6, 7, 8};
    const auto bytes = WriteStretchBgRecord(pages, parts);
    ASSERT_EQ(bytes.size(), 2352u);
    EXPECT_EQ(U32At(bytes, 0), 2352u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "scripts/menu/panel.page");
    EXPECT_EQ(bytes[4 + 256], 0) << "slice 1 has no page";
    // Slice 8's field starts at 4 + 8 x 256 and keeps its last byte for the zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[2052])), std::string(255, 'p'));
    // The parts start at 4 + 9 x 256 = 2308 and end at 2344; part 1 is -1 to show that the sign
    // survives.
    for (std::uint32_t slice = 0; slice < 9; ++slice)
        EXPECT_EQ(static_cast<std::int32_t>(U32At(bytes, 2308 + 4 * slice)), parts[slice]) << slice;
    for (std::size_t i = 2344; i < 2352; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}
