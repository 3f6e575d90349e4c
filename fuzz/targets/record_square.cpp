// A town square's save record, with and without its grid.
#include "RecordContract.h"
#include "Stadtplatz.h"

namespace
{
void Prepare(CStadtplatz& s)
{
    // Only the direction is marked. The grid stays as constructed, so a record with a grid has to
    // bring all of it.
    s.seaDirection = 6;
}
void Load(CStadtplatz& s, CByteReader& in, std::uint32_t)
{
    s.Load(in);
}
void Save(CStadtplatz& s, CByteWriter& out)
{
    s.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CStadtplatz empty;
    seeds.Add("without grid", RecordSeed(empty, Save));
    CStadtplatz square;
    square.seaDirection = 2;
    square.pathCount = 2;
    // assign sets the length to exactly GridSize and every cell to 1, while the first seed leaves
    // the grid untouched.
    square.grid.assign(CStadtplatz::GridSize, 1);
    seeds.Add("with grid", RecordSeed(square, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CStadtplatz>(data, size, Prepare, Load, Save);
    return 0;
}
