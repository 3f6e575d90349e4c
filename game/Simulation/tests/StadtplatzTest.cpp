#include "Stadtplatz.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace
{
// A square record by hand: version, 4 + 4 + 8 + (5) spots, spare word, four bytes, the path, the grid marker.
RecordBytes SquareRecord(std::uint8_t version, std::uint8_t pathCount, std::uint8_t layout)
{
    RecordBytes r(0);
    std::size_t o = 0;
    r.U8(o++, version);
    r.U32(o, 0x00000000u | (layout << 16) | (113 << 8) | 64); // centre: row 64, column 113, layout
    o += 4;
    for (int i = 0; i < 3 + 4 + 8; ++i, o += 4)
        r.U32(o, 0x01020304u + i);
    if (version >= 2)
    {
        for (int i = 0; i < 5; ++i, o += 4)
            r.U32(o, 0xA0B00000u + i);
    }
    r.U32(o, 0x11223344u);
    o += 4;
    r.U8(o, 7);
    r.U8(o + 1, 8);
    r.U8(o + 2, pathCount);
    r.U8(o + 3, 3);
    o += 4;
    for (int i = 0; i < pathCount; ++i)
    {
        r.U8(o++, 10 + i);
        r.U8(o++, 20 + i);
    }
    if (version == 0)
    {
        for (int i = pathCount; i < 20; ++i)
        {
            r.U8(o++, 0xEE);
            r.U8(o++, 0xEE);
        }
    }
    r.U8(o++, 0);
    return r;
}
} // namespace

TEST(StadtplatzTest, RoundTripIsByteExact)
{
    const RecordBytes record = SquareRecord(2, 3, 7);
    ASSERT_EQ(record.Size(), 94u + 2 * 3);
    CStadtplatz square;
    CByteReader in(record.Bytes());
    square.Load(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(square.GetSaveSize(), record.Size());
    EXPECT_EQ(square.GetSeaDirection(), 3);
    EXPECT_EQ(square.GetLayoutNumber(), 7);
    EXPECT_EQ(square.path[2][0], 12);
    EXPECT_EQ(square.path[3][0], 255);

    CByteWriter out;
    square.Save(out);
    EXPECT_EQ(out.Data(), record.Bytes());
}

TEST(StadtplatzTest, GridTravelsWithItsMarker)
{
    CStadtplatz square;
    square.grid.assign(CStadtplatz::GridSize, 2);
    square.grid[5] = 0x4A;
    CByteWriter out;
    square.Save(out);
    EXPECT_EQ(out.Size(), 94u + CStadtplatz::GridSize);
    CStadtplatz loaded;
    CByteReader in(out.Data());
    loaded.Load(in);
    EXPECT_EQ(loaded.grid, square.grid);
}

// Old layouts: version 1 has no extra spots and keeps the constructor's; version 0 pads the path to 20 pairs.
TEST(StadtplatzTest, OlderVersions)
{
    CStadtplatz fresh;
    for (std::uint8_t version : {0, 1})
    {
        const RecordBytes record = SquareRecord(version, 2, 27);
        CStadtplatz square;
        CByteReader in(record.Bytes());
        square.Load(in);
        EXPECT_TRUE(in.AtEnd()) << int(version);
        EXPECT_EQ(square.extraSpots, fresh.extraSpots);
        EXPECT_EQ(square.GetLayoutNumber(), 27 % 20);
        EXPECT_EQ(square.centre[3], 0);
    }
}

// A path count beyond the 32-entry list, a bad grid marker and a short record are refused, the square unchanged.
TEST(StadtplatzTest, DamagedRecordsAreRefused)
{
    RecordBytes longPath = SquareRecord(2, 0, 1);
    longPath.U8(94 - 3, 33);
    RecordBytes badMarker = SquareRecord(2, 0, 1);
    badMarker.U8(93, 5);
    RecordBytes truncated = SquareRecord(2, 4, 1);
    std::vector<std::uint8_t> shortBytes = truncated.Bytes();
    shortBytes.pop_back();

    for (const std::vector<std::uint8_t>& bytes : {longPath.Bytes(), badMarker.Bytes(), shortBytes})
    {
        CStadtplatz square;
        square.seaDirection = 6;
        CByteReader in(bytes);
        EXPECT_THROW(square.Load(in), CExeptInfo);
        EXPECT_EQ(square.seaDirection, 6);
    }
}

TEST(StadtplatzTest, SaveCutsALongPath)
{
    CStadtplatz square;
    square.pathCount = 40;
    EXPECT_EQ(square.GetSaveSize(), 94u + 64);
    CByteWriter out;
    square.Save(out);
    EXPECT_EQ(out.Size(), 94u + 64);
    EXPECT_EQ(out.Data()[91], 32);
}
