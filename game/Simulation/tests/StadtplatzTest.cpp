#include "Stadtplatz.h"
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "RecordBytes.h"
#include "TempFolder.h"

#include <algorithm>
#include <string>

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

namespace
{
constexpr int Columns = CStadtplatz::Columns;

std::uint8_t Cell(const CStadtplatz& square, int row, int col)
{
    return square.grid.at(static_cast<std::size_t>(row * Columns + col));
}

// A layout file: a square record with its grid of cells all 3.
std::string LayoutFile()
{
    std::vector<std::uint8_t> bytes = SquareRecord(2, 3, 5).Bytes();
    bytes.back() = 127;
    bytes.insert(bytes.end(), CStadtplatz::GridSize, 3);
    return std::string(bytes.begin(), bytes.end());
}

bool IsDefaultSquare(const CStadtplatz& square, std::uint8_t number)
{
    return square.centre == CStadtplatz::Spot{64, 113, number, 0} && square.grid.size() == CStadtplatz::GridSize &&
           Cell(square, 60, 20) == 2;
}
} // namespace

// A town whose layout number has no file gets the default square; saved and loaded it must be the same square,
// as the layout number is read back from 0 to 19.
TEST(StadtplatzTest, DefaultSquareOfAHighLayoutNumberComesBackFromASaveAsItWas)
{
    CCurrentTempFolder folder("no_layout_high");
    for (std::uint8_t number : {3, 20, 45})
    {
        CStadtplatz square;
        square.LoadLayout(number);
        CByteWriter saved;
        square.Save(saved);
        CStadtplatz loaded;
        CByteReader in(saved.Data());
        loaded.Load(in);
        CByteWriter again;
        loaded.Save(again);
        EXPECT_EQ(again.Data(), saved.Data()) << int(number);
        EXPECT_EQ(square.GetLayoutNumber(), number % 20) << int(number);
    }
}

// Without its file the square is the default one: open ground in the middle, nothing at the edges, border cells.
TEST(StadtplatzTest, DefaultSquare)
{
    CCurrentTempFolder folder("no_layout");
    CStadtplatz square;
    square.LoadLayout(3);
    EXPECT_EQ(square.centre, (CStadtplatz::Spot{64, 113, 3, 0}));
    EXPECT_EQ(square.corners[0], (CStadtplatz::Spot{64, 113, 255, 255}));
    EXPECT_EQ(square.corners[1], (CStadtplatz::Spot{64, 113, 255, 255}));
    EXPECT_EQ(square.corners[2], (CStadtplatz::Spot{255, 255, 255, 255}));
    EXPECT_EQ(square.extraSpots[4], (CStadtplatz::Spot{24, 20, 0, 0}));
    ASSERT_EQ(square.grid.size(), CStadtplatz::GridSize);
    const struct
    {
        int row;
        int col;
        std::uint8_t cell;
    } cases[] = {
        {0, 50, 0x4A},
        {127, 50, 0x4A},
        {2, 50, 0},
        {4, 12, 0},
        {4, 13, 2},
        {60, 11, 0},
        {60, 12, 2},
        {122, 223, 2},
        {123, 12, 2},
        {123, 13, 0},
        {124, 100, 0},
        // The seam of two rows: the last two cells of one and the first two of the next.
        {1, 224, 0x4A},
        {1, 225, 0x4A},
        {2, 0, 0x4A},
        {2, 1, 0x4A},
        {2, 2, 0},
        {60, 224, 0x4A},
        {60, 225, 0x4A},
        {61, 0, 0x4A},
        {61, 1, 0x4A},
        {61, 2, 0},
        {126, 224, 0x4A},
        {126, 223, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cell(square, c.row, c.col), c.cell) << c.row << "," << c.col;

    // The border keeps ground of kind 14.
    CStadtplatz marked;
    marked.grid.assign(CStadtplatz::GridSize, 0x1E);
    marked.grid[7] = 3;
    marked.MarkBorder();
    EXPECT_EQ(marked.grid[0], 0x1E);
    EXPECT_EQ(marked.grid[7], 0x4A);
}

// The layout file is read as a square record; a file that does not hold a whole one gives the default square.
// Either way its mapping is given back.
TEST(StadtplatzTest, LayoutFiles)
{
    CCurrentTempFolder folder("layouts");
    const char* name = "towns\\stadtplatz05.tow";
    const std::string file = LayoutFile();
    folder.Write("towns/stadtplatz05.tow", file);
    CStadtplatz square;
    square.LoadLayout(5);
    EXPECT_EQ(square.GetSeaDirection(), 3);
    EXPECT_EQ(square.pathCount, 3);
    EXPECT_EQ(Cell(square, 60, 20), 3);
    EXPECT_EQ(arc_ReleaseMemMapped(nullptr, name), 0) << "released";

    std::vector<std::string> refused;
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{93}, file.size() - 1})
        refused.push_back(file.substr(0, cut));
    std::string longPath = file;
    longPath[91] = 33;
    refused.push_back(longPath);
    for (const std::string& bytes : refused)
    {
        folder.Write("towns/stadtplatz05.tow", bytes);
        CStadtplatz fallback;
        fallback.LoadLayout(5);
        EXPECT_TRUE(IsDefaultSquare(fallback, 5)) << bytes.size();
        EXPECT_EQ(arc_ReleaseMemMapped(nullptr, name), 0) << bytes.size();
    }
}

TEST(StadtplatzTest, DefaultSquareRoundTripIsByteExact)
{
    CCurrentTempFolder folder("square_round_trip");
    CStadtplatz square;
    square.LoadLayout(12);
    square.pathCount = 2;
    square.path[1] = {9, 8};
    CByteWriter out;
    square.Save(out);
    ASSERT_EQ(out.Size(), square.GetSaveSize());
    EXPECT_EQ(out.Size(), 94u + 4 + CStadtplatz::GridSize);
    CStadtplatz loaded;
    CByteReader in(out.Data());
    loaded.Load(in);
    EXPECT_TRUE(in.AtEnd());
    CByteWriter again;
    loaded.Save(again);
    EXPECT_EQ(again.Data(), out.Data());
}

// The cells a building or a stand takes may lie beyond the grid's edge; those are skipped, and nothing beside
// the grid is touched.
TEST(StadtplatzTest, CellStepsStayInTheGrid)
{
    constexpr std::size_t Guard = 1024;
    std::vector<std::uint8_t> memory(CStadtplatz::GridSize + 2 * Guard, 0xA5);
    std::fill(memory.begin() + Guard, memory.end() - Guard, 0x0F);
    const CStadtplatz::Cells cells{memory.data() + Guard};
    auto guardsIntact = [&]
    {
        return std::all_of(memory.begin(), memory.begin() + Guard, [](std::uint8_t b) { return b == 0xA5; }) &&
               std::all_of(memory.end() - Guard, memory.end(), [](std::uint8_t b) { return b == 0xA5; });
    };
    auto cell = [&](std::size_t c) { return memory[Guard + c]; };

    // A building at (0, 0): of its 36 steps only these lie in the grid; kind 2 is 0x0F & 0xF1 | 4, the first
    // cell's kind 1 then 0x05 & 0xF1 | 2.
    CStadtplatz::ClearArea(cells, 0, 0);
    EXPECT_TRUE(guardsIntact());
    for (std::size_t c : {224, 223, 448, 447, 222, 221, 446, 220, 219, 218})
        EXPECT_EQ(cell(c), 0x05) << c;
    EXPECT_EQ(cell(0), 0x03);
    EXPECT_EQ(cell(1), 0x0F);
    EXPECT_EQ(cell(225), 0x0F);

    CStadtplatz::ClearArea(cells, 127, 225);
    CStadtplatz::ClearHouse(cells, 0, 1);
    CStadtplatz::ClearHouse(cells, 127, 224);
    CStadtplatz::ReserveStand(cells, 0, 0);
    CStadtplatz::ReserveStand(cells, 127, 225);
    CStadtplatz::ReleaseStand(cells, 127, 225);
    EXPECT_TRUE(guardsIntact());
    EXPECT_EQ(cell(225) & 0x10, 0x10) << "the stand at (0, 0) keeps the cells it has";
    EXPECT_EQ(cell(CStadtplatz::GridSize - 1) & 0x10, 0) << "released";
}
