/*
 * Keeps a town square's cell grid and named spots, turns them into a record and back, and edits
 * the cells under stands and buildings. Save and Load walk the same field order, and a layout file
 * goes through Load too, with BuildDefault as the fallback. Cell edits compute an index as row *
 * 226 + column and go through Cells::At, which drops any index outside the grid. While no full
 * grid is held, GetCells yields no data, so those edits do nothing.
 */
#include "Stadtplatz.h"

#include "Application.h"
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "LibraryGlobals.h"
#include "RecordGuard.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const StadtplatzSourceFile = "Simulation\\Stadtplatz";
const char* const StadtplatzSection = "Stadtplatz";
constexpr std::uint8_t GridMarker = 127;
constexpr std::uint8_t BorderCell = 0x4A;
constexpr std::uint8_t KindMask = 0x0F;
constexpr std::uint8_t KeptByBorder = 14;
constexpr std::uint8_t StandBit = 0x10;
// Signed and 64 bits wide, so a step to before the first cell gives a negative index that At
// refuses.
constexpr std::int64_t Row = CStadtplatz::Columns;

// Kind bits 1 to 3 of a cell take the value.
void SetKindBits(std::uint8_t* cell, std::uint8_t value)
{
    // Mask 0xF1 leaves bit 0 and the high nibble, including the stand bit, as they were: 0x1F with
    // value 2 becomes 0x11 | 0x04 = 0x15. A value above 7 would spill into the high nibble.
    if (cell != nullptr)
        *cell = static_cast<std::uint8_t>((*cell & 0xF1) | (value << 1));
}

// The steps of the square's diagonal rows: along a row and from one row's start to the next.
std::int64_t StepAlong(std::int64_t c)
{
    // A row has an even number of cells, so the index has the column's parity. The steps
    // alternate: 2280 (row 10, column 20) goes to 2279, then to 2504, one row down and two columns
    // left of the start.
    return (c & 1) != 0 ? c + 225 : c - 1;
}

std::int64_t StepDown(std::int64_t start)
{
    // The counterpart that climbs: 2280 goes to 2053, then to 2052, one row up and two columns
    // left.
    return (start & 1) != 0 ? start - 1 : start - 227;
}

// The third cell of a stand: beside its first by the column's parity.
std::int64_t StandThird(std::int64_t c, std::int32_t col)
{
    return (col & 1) == 0 ? c - 1 : c + 224;
}

void WriteSpot(CByteWriter& out, const CStadtplatz::Spot& s)
{
    out.Bytes(s.data(), s.size());
}

void ReadSpot(CByteReader& in, CStadtplatz::Spot& s)
{
    in.Bytes(s.data(), s.size());
}
} // namespace

// Load fills a freshly constructed square, so these values also remain in fields that an older
// record does not carry.
CStadtplatz::CStadtplatz()
{
    centre = {255, 255, 255, 255};
    points.fill({255, 255, 255, 255});
    corners.fill({255, 255, 255, 255});
    houseSpots.fill({0, 0, 255, 255});
    extraSpots.fill({0, 0, 255, 255});
    path.fill({255, 255});
}

// Clearing alone would keep the vector's capacity. Afterwards Save writes marker 0 in place of the
// cells.
void CStadtplatz::Release()
{
    grid.clear();
    grid.shrink_to_fit();
}

std::uint32_t CStadtplatz::GetSaveSize() const
{
    const std::uint32_t pathEntries = std::min<std::uint32_t>(pathCount, MaxPath);
    // The 94 fixed bytes are version 1, the 21 spots 84, spareWord 4, four single bytes and the
    // grid marker 1. With an empty path and a full grid the size is 94 + 28928 = 29022. It must
    // change together with Save.
    return 94 + 2 * pathEntries + (grid.empty() ? 0 : static_cast<std::uint32_t>(GridSize));
}

void CStadtplatz::Save(CByteWriter& out) const
{
    out.U8(RecordVersion);
    WriteSpot(out, centre);
    for (const Spot& s : points)
        WriteSpot(out, s);
    for (const Spot& s : corners)
        WriteSpot(out, s);
    for (const Spot& s : houseSpots)
        WriteSpot(out, s);
    for (const Spot& s : extraSpots)
        WriteSpot(out, s);
    out.U32(spareWord);
    out.U8(byteA);
    out.U8(byteB);
    // The clamped count is both stored and used for the loop, so the record never announces more
    // cells than follow.
    const std::uint8_t written = std::min<std::uint8_t>(pathCount, MaxPath);
    out.U8(written);
    out.U8(seaDirection);
    for (int i = 0; i < written; ++i)
    {
        out.U8(path[i][0]);
        out.U8(path[i][1]);
    }
    if (grid.size() == GridSize)
    {
        out.U8(GridMarker);
        out.Bytes(grid.data(), grid.size());
    }
    else
        out.U8(0);
}

void CStadtplatz::Load(CByteReader& in)
{
    // Everything is read into a separate square and moved over at the end, so an exception midway
    // leaves this one untouched.
    CStadtplatz read;
    ReadRecordOrThrow(StadtplatzSourceFile, StadtplatzSection,
                      [&]
                      {
                          const std::uint8_t version = in.U8();
                          ReadSpot(in, read.centre);
                          for (Spot& s : read.points)
                              ReadSpot(in, s);
                          for (Spot& s : read.corners)
                              ReadSpot(in, s);
                          for (Spot& s : read.houseSpots)
                              ReadSpot(in, s);
                          // Records before version 2 have no extra spots; reading them anyway
                          // would shift every later field.
                          if (version >= 2)
                          {
                              for (Spot& s : read.extraSpots)
                                  ReadSpot(in, s);
                          }
                          read.spareWord = in.U32();
                          read.byteA = in.U8();
                          read.byteB = in.U8();
                          read.pathCount = in.U8();
                          read.seaDirection = in.U8();
                          // The list holds 32 cells; a longer count can only come from a damaged file.
                          CheckSavedCount(read.pathCount, MaxPath, StadtplatzSourceFile, StadtplatzSection);
                          // The count must be checked before this loop, since it indexes the fixed
                          // path array.
                          for (int i = 0; i < read.pathCount; ++i)
                          {
                              read.path[i][0] = in.U8();
                              read.path[i][1] = in.U8();
                          }
                          // A version 0 record pads its path to 20 cells of two bytes: with 5
                          // cells, 30 bytes are skipped to reach the marker.
                          if (version == 0 && read.pathCount < 20)
                              in.Skip(2 * (20 - read.pathCount));
                          const std::uint8_t marker = in.U8();
                          if (marker == GridMarker)
                          {
                              in.Require(GridSize);
                              read.grid.resize(GridSize);
                              in.Bytes(read.grid.data(), GridSize);
                          }
                          else if (marker != 0)
                              throw CExeptInfo(StadtplatzSourceFile, StadtplatzSection);
                      });
    // Brings the layout number into 0 to 19, so a stored 27 becomes 7.
    read.centre[2] = static_cast<std::uint8_t>(read.centre[2] % LayoutCount);
    read.centre[3] = 0;
    *this = std::move(read);
}

// ---- Layout files and the default square

void CStadtplatz::LoadLayout(std::uint8_t number)
{
    char name[32];
    // The number gets at least two digits: 7 gives stadtplatz07.tow.
    std::snprintf(name, sizeof name, "towns\\stadtplatz%.2d.tow", number);
    ArcContainer* archive = NK2dLib::g_pApplication != nullptr ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    if (const char* mapped = arc_CreateMemMapped(archive, name, &data, &size))
    {
        bool read = false;
        // A layout file is read as a saved square is; one that does not hold a whole square is not used.
        try
        {
            CByteReader in(data, size);
            Load(in);
            read = true;
        }
        catch (const CExeptInfo&)
        {
        }
        // Reached after success and after a caught CExeptInfo alike, so the mapping is released
        // before either the return or the default square.
        arc_ReleaseMemMapped(archive, mapped);
        if (read)
            return;
    }
    BuildDefault(number);
}

// Fields not assigned here, such as points, houseSpots and path, keep their values.
void CStadtplatz::BuildDefault(std::uint8_t number)
{
    if (grid.size() != GridSize)
        grid.assign(GridSize, 0);
    // Kept as a saved square reads it back (0 to 19), so that saving and loading leave the town as it was.
    centre = {64, 113, static_cast<std::uint8_t>(number % LayoutCount), 0};
    for (int k = 0; k < 2; ++k)
    {
        corners[k][0] = 64;
        corners[k][1] = 113;
    }
    for (std::uint8_t k = 0; k < extraSpots.size(); ++k)
        extraSpots[k] = {static_cast<std::uint8_t>(20 + k), 20, 0, 0};
    std::fill(grid.begin(), grid.end(), 15);
    auto cell = [&](int r, int c) -> std::uint8_t& { return grid[static_cast<std::size_t>(r * Columns + c)]; };
    for (int r = 0; r < Rows; ++r)
    {
        for (int c = 0; c < Columns; ++c)
        {
            std::uint8_t v = 0;
            // Ground fills rows 4 to 123 from column 12 on. In its first row only odd columns are
            // ground, in its last only even ones, which gives both edges a zigzag.
            if (r >= 4 && r <= 123 && c >= 12)
            {
                if (r == 4)
                    v = (c & 1) != 0 ? 2 : 0;
                else if (r == 123)
                    v = (c & 1) != 0 ? 0 : 2;
                else
                    v = 2;
            }
            cell(r, c) = v;
        }
    }
    // Has to follow the fill, which would overwrite the border.
    MarkBorder();
}

void CStadtplatz::MarkBorder()
{
    const Cells cells = GetCells();
    auto mark = [&](std::int64_t c)
    {
        if (std::uint8_t* p = cells.At(c); p != nullptr && (*p & KindMask) != KeptByBorder)
            *p = BorderCell;
    };
    for (std::int64_t c = 0; c < Row; ++c)
    {
        mark(c);
        mark((Rows - 1) * Row + c);
    }
    // Each band takes columns 224 and 225 of one row and 0 and 1 of the next, cells that are
    // adjacent in memory. The last band starts at 28700.
    for (std::int64_t first = 224; first < (Rows - 1) * Row; first += Row)
    {
        for (std::int64_t c = first; c < first + 4; ++c)
            mark(c);
    }
}

// ---- Cells of stands and buildings

void CStadtplatz::ReserveStand(Cells cells, std::int32_t row, std::int32_t col)
{
    const std::int64_t c = static_cast<std::int64_t>(row) * Row + col;
    // For row 10, column 20 the cells are 2280, 2505 and 2279; an odd column takes c + 224 as its
    // third.
    for (std::int64_t x : {c, c + 225, StandThird(c, col)})
    {
        if (std::uint8_t* p = cells.At(x))
            *p = static_cast<std::uint8_t>(*p | StandBit);
    }
}

// The reservation is a single bit without a count, so a cell shared by two stands is free once
// either is released.
void CStadtplatz::ReleaseStand(Cells cells, std::int32_t row, std::int32_t col)
{
    const std::int64_t c = static_cast<std::int64_t>(row) * Row + col;
    for (std::int64_t x : {c, c + 225, StandThird(c, col)})
    {
        if (std::uint8_t* p = cells.At(x))
            *p = static_cast<std::uint8_t>(*p & ~StandBit);
    }
}

// Walks six diagonal rows of six cells; from 2280 the first is 2280, 2279, 2504, 2503, 2728, 2727.
void CStadtplatz::ClearArea(Cells cells, std::int32_t row, std::int32_t col)
{
    const std::int64_t first = static_cast<std::int64_t>(row) * Row + col;
    std::int64_t start = first;
    for (int r = 0; r < 6; ++r)
    {
        std::int64_t c = start;
        for (int i = 0; i < 6; ++i)
        {
            SetKindBits(cells.At(c), 2);
            c = StepAlong(c);
        }
        start = StepDown(start);
    }
    // Must come after the loops, which give this cell 2 like the rest.
    SetKindBits(cells.At(first), 1);
}

// Reopens nine cells: a run of five ending at c, one cell on one side and three on the other.
// Parity swaps the sides: for 2280 these are 2276 to 2280, then 2504, then 2051 to 2053.
void CStadtplatz::ClearHouse(Cells cells, std::int32_t row, std::int32_t col)
{
    const std::int64_t c = static_cast<std::int64_t>(row) * Row + col;
    const bool odd = (col & 1) != 0;
    // Nearer the grid's start the whole run is left out, while the other cells are still tried.
    if (c >= 4)
    {
        for (std::int64_t x = c - 4; x <= c; ++x)
            SetKindBits(cells.At(x), 2);
    }
    SetKindBits(cells.At(odd ? c - 228 : c + 224), 2);
    const std::int64_t x = odd ? c + 224 : c - 228;
    for (std::int64_t y : {x - 1, x + 1, x})
        SetKindBits(cells.At(y), 2);
}

void CStadtplatz::ReserveStand(std::int32_t row, std::int32_t col)
{
    ReserveStand(GetCells(), row, col);
}

void CStadtplatz::ReleaseStand(std::int32_t row, std::int32_t col)
{
    ReleaseStand(GetCells(), row, col);
}

void CStadtplatz::ClearArea(std::int32_t row, std::int32_t col)
{
    ClearArea(GetCells(), row, col);
}

void CStadtplatz::ClearHouse(std::int32_t row, std::int32_t col)
{
    ClearHouse(GetCells(), row, col);
}

bool CStadtplatz::FindPlace(std::uint8_t& row, std::uint8_t& col, bool flagA, bool flagB) const
{
    // A refusal leaves row and col as the caller had them.
    if (flagA && flagB)
        return false;
    row = 0;
    col = 0;
    return true;
}

bool CStadtplatz::FindPlaceSimple(std::uint8_t& row, std::uint8_t& col) const
{
    row = 0;
    col = 0;
    return true;
}
