/*
 * Adds generated palettes to the palette table and compares the numbers it gives out, and the
 * uploads and selections recorded by the test device, with what is expected. A palette gets its
 * number from its place in the table, freed places are used again, and device calls are repeated
 * only after a change, an invalidation or a reset.
 */
#include "ImageFixture.h"

#include <array>

namespace
{
using PaletteTableTest = ImageTest;

std::array<std::uint8_t, 1024> Palette(std::uint8_t seed)
{
    std::array<std::uint8_t, 1024> entries{};
    // 256 entries of four bytes count up from the seed and wrap at 256, so neighbouring bytes
    // differ and a swapped channel shows.
    for (unsigned i = 0; i < 1024; ++i)
        entries[i] = static_cast<std::uint8_t>(seed + i);
    return entries;
}

TEST_F(PaletteTableTest, PalettesAreNumberedByTheirPlaceAndUploadedRedFirst)
{
    const auto first = Palette(10);
    EXPECT_EQ(0, CPaletteTable::Add(first.data(), 256));
    ASSERT_EQ(1u, Device().paletteUploads.size());
    EXPECT_EQ(0u, Device().paletteUploads[0].palette);
    // Stored blue, green, red, alpha; the device gets red, green, blue, flags.
    EXPECT_EQ(12, Device().paletteUploads[0].first.peRed);
    EXPECT_EQ(11, Device().paletteUploads[0].first.peGreen);
    EXPECT_EQ(10, Device().paletteUploads[0].first.peBlue);
    EXPECT_EQ(13, Device().paletteUploads[0].first.peFlags);
}

TEST_F(PaletteTableTest, AFreedRecordIsReusedAndFreeingTwiceChangesNothing)
{
    const auto entries = Palette(1);
    EXPECT_EQ(0, CPaletteTable::Add(entries.data(), 256));
    EXPECT_EQ(1, CPaletteTable::Add(entries.data(), 256));
    EXPECT_EQ(2, CPaletteTable::Add(entries.data(), 256));
    CPaletteTable::Free(1);
    // A free record holds the complement of its number: for 1 that is -2.
    EXPECT_EQ(~1, CPaletteTable::Record(1)->number);
    CPaletteTable::Free(1); // a second complement would mark it in use again
    EXPECT_EQ(~1, CPaletteTable::Record(1)->number);
    EXPECT_EQ(1, CPaletteTable::Add(entries.data(), 256));
    EXPECT_EQ(3u, CPaletteTable::Size());
    EXPECT_EQ(3, CPaletteTable::Add(entries.data(), 256)) << "one free record was counted, not two";
}

TEST_F(PaletteTableTest, SelectingCallsTheDeviceOnlyForAChangeOrAfterInvalidation)
{
    const auto entries = Palette(1);
    CPaletteTable::Add(entries.data(), 256);
    CPaletteTable::Add(entries.data(), 256);
    CPaletteTable::Select(1);
    // The first selection of palette 1 reaches the device twice; repeating it adds nothing.
    EXPECT_EQ((std::vector<UINT>{1, 1}), Device().paletteSelections);
    CPaletteTable::Select(1);
    EXPECT_EQ(2u, Device().paletteSelections.size());
    const std::size_t uploads = Device().paletteUploads.size();

    CPaletteTable::Invalidate();
    CPaletteTable::Select(1);
    EXPECT_EQ(uploads + 2, Device().paletteUploads.size()) << "every palette once";
    EXPECT_EQ((std::vector<UINT>{1, 1, 1, 1}), Device().paletteSelections) << "the current one again, nothing more";
}

TEST_F(PaletteTableTest, ADeviceResetInvalidatesTheTable)
{
    const auto entries = Palette(1);
    CPaletteTable::Add(entries.data(), 256);
    CPaletteTable::Select(0);
    ASSERT_FALSE(Catch([&] { m_graphics->Reset(Windowed()); }).thrown);
    // Counted after the reset, so the one new upload comes from Select: the palette is sent again
    // when it is next selected.
    const std::size_t uploads = Device().paletteUploads.size();
    CPaletteTable::Select(0);
    EXPECT_EQ(uploads + 1, Device().paletteUploads.size());
}
} // namespace
