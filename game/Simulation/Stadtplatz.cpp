#include "Stadtplatz.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "RecordGuard.h"

#include <algorithm>

namespace
{
const char* const SourceFile = "Simulation\\Stadtplatz";
const char* const Section = "Stadtplatz";
constexpr std::uint8_t GridMarker = 127;

void WriteSpot(CByteWriter& out, const CStadtplatz::Spot& s)
{
    out.Bytes(s.data(), s.size());
}

void ReadSpot(CByteReader& in, CStadtplatz::Spot& s)
{
    in.Bytes(s.data(), s.size());
}
} // namespace

CStadtplatz::CStadtplatz()
{
    centre = {255, 255, 255, 255};
    points.fill({255, 255, 255, 255});
    corners.fill({255, 255, 255, 255});
    houseSpots.fill({0, 0, 255, 255});
    extraSpots.fill({0, 0, 255, 255});
    path.fill({255, 255});
}

void CStadtplatz::Release()
{
    grid.clear();
    grid.shrink_to_fit();
}

std::uint32_t CStadtplatz::GetSaveSize() const
{
    const std::uint32_t pathEntries = std::min<std::uint32_t>(pathCount, MaxPath);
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
    CStadtplatz read;
    ReadRecordOrThrow(SourceFile, Section,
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
                          CheckSavedCount(read.pathCount, MaxPath, SourceFile, Section);
                          for (int i = 0; i < read.pathCount; ++i)
                          {
                              read.path[i][0] = in.U8();
                              read.path[i][1] = in.U8();
                          }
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
                              throw CExeptInfo(SourceFile, Section);
                      });
    read.centre[2] = static_cast<std::uint8_t>(read.centre[2] % LayoutCount);
    read.centre[3] = 0;
    *this = std::move(read);
}
