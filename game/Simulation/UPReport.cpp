// The unique-pirate report records and the world's check of them.
#include "UPReport.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Konvoi.h"
#include "Paths.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"
#include "WorldState.h"

#include <cstdio>
#include <limits>

// The widths add up to SaveSize: 1+1+2+1+1+1+1+4+4+1+3 = 20. Load reads in the same order, so a
// field moved here must move there too.
void CUPReport::Save(CByteWriter& out) const
{
    out.U8(state);
    out.U8(reserved1);
    out.U16(konvoi);
    out.U8(firstLevel);
    out.U8(secondLevel);
    out.U8(town);
    out.U8(reserved7);
    out.U32(reward);
    out.U32(secondValue);
    out.U8(trader);
    out.Bytes(reserved17.data(), reserved17.size());
}

void CUPReport::Load(CByteReader& in)
{
    state = in.U8();
    reserved1 = in.U8();
    konvoi = in.U16();
    firstLevel = in.U8();
    secondLevel = in.U8();
    town = in.U8();
    reserved7 = in.U8();
    reward = in.U32();
    secondValue = in.U32();
    trader = in.U8();
    in.Bytes(reserved17.data(), reserved17.size());
}

namespace
{
constexpr std::uint8_t AlwaysAvailable = 19;
constexpr const char* ErrorLog = "PR_UPRError.txt";

// The town whose whole position lies nearest to the convoy's; the lowest index of equally near ones.
std::uint8_t NearestTownTo(const CKonvoi& konvoi)
{
    // Stays the result when there is no town at all.
    std::uint8_t best = World::None8;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        if (town == nullptr)
            continue;
        const std::int64_t dx = std::int64_t{town->WholeX()} - konvoi.WholeX();
        const std::int64_t dy = std::int64_t{town->WholeY()} - konvoi.WholeY();
        if (dx * dx + dy * dy < bestDistance)
        {
            bestDistance = dx * dx + dy * dy;
            best = t;
        }
    }
    return best;
}
} // namespace

void World::CheckUPReports(std::uint8_t report)
{
    if (report >= AlwaysAvailable)
        return;
    WorldState& w = TheWorldState();
    CUPReport& record = w.upReports[report];
    // Records from upReportCount on have to be empty; one that is not gets logged and cleared.
    if (report >= w.upReportCount && !record.IsEmpty())
    {
        // The text names index 10 whatever the record; readers of the log know it so.
        if (std::FILE* log = NWin32::OpenFile(ErrorLog, "w"))
        {
            // Mode "w" starts the log anew, so it keeps the latest entry only. If it cannot be
            // opened, the record is still emptied.
            std::fprintf(log, "Error in m_aclUPReport[ 10 ]. Game date: %u.%u.%u\n", unsigned{w.day},
                         unsigned{w.month}, unsigned{w.year});
            std::fclose(log);
        }
        record.Empty();
    }
    // Guards the convoy lookup at the end. A record just emptied has konvoi 65535 and normally
    // leaves here.
    if (record.konvoi >= w.konvois.size())
        return;
    if (record.reward > CUPReport::MaxReward)
    {
        // The generator is local and seeded from the world's clock, so equal clocks and levels
        // give equal rewards. With n = 7 and levels 3 and 4 it is (2 + 1) * 1000 + 7 * 2500 =
        // 20500; levels summing to 35 reach at most 5000 + 87500 = MaxReward.
        SimRandom random;
        random.Seed(w.clock);
        const std::uint32_t n = random.Next();
        record.reward = (n % 5 + 1) * 1000 + (std::uint32_t{record.firstLevel} + record.secondLevel) * 2500;
    }
    // A town that cannot be looked up is replaced by the one nearest to the record's convoy.
    if (GetStadt(record.town) == nullptr)
        record.town = NearestTownTo(*w.konvois[record.konvoi]);
}

const CUPReport* World::PeekUPReport(std::uint8_t report)
{
    return GetUPReportRecord(report);
}
