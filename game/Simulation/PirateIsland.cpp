/*
 * Mends docked convoys and sends them back to sea, and stores the island in save games. Dock links
 * a convoy into a chain that starts at repairChain and runs on through nextInTown; TickAtSea walks
 * the chain, repairs hulls, unlinks a convoy once its ships are whole and hands it to Launch.
 * Save, Load and GetSaveSize describe one byte layout and have to change together.
 */
#include "PirateIsland.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Konvoi.h"
#include "RecordGuard.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "Stadt.h"
#include "Stadtplatz.h"
#include "Verstecke.h"
#include "World.h"

namespace
{
const char* const PirateIslandSourceFile = "Simulation\\PirateIsland";
const char* const PirateIslandSection = "Vendralinseln";
constexpr std::uint8_t SquareFollows = 127;

// Ships carry their own copy of the state, and CSchiff works out speed and repair times from it,
// so both are set together.
void SetState(CKonvoi& convoy, std::uint8_t state)
{
    convoy.state = state;
    for (CSchiff* ship : convoy.GetShips())
        ship->state = state;
}
} // namespace

CPirateIsland::CPirateIsland() = default;

// Defined here, where Stadtplatz.h is included: the header only forward-declares CStadtplatz, and
// the unique_ptr needs the full type to delete it.
CPirateIsland::~CPirateIsland() = default;

void CPirateIsland::Init(const std::uint32_t* arguments, std::uint8_t slot)
{
    square.reset();
    entries.clear();
    entryCount2 = 0;
    islandByteA = islandByteB = 0;
    // The second argument word packs two values: 0x0305 gives hideout 3 and command byte 5.
    hideoutIndex = static_cast<std::uint8_t>(arguments[1] >> 8);
    slotByte = slot;
    commandByte = static_cast<std::uint8_t>(arguments[1]);
    visitorChain = repairChain = 65535;
    std::uint16_t px = 0, py = 0;
    g_Verstecke.TakePosition(hideoutIndex, px, py);
    // The low half 0x7FFF puts the island just under the middle of its map point: px 100 becomes
    // about 100.5 in 16.16.
    x = FixedPoint16::FromRaw(static_cast<std::int32_t>(std::uint32_t{px} << 16 | 0x7FFF));
    y = FixedPoint16::FromRaw(static_cast<std::int32_t>(std::uint32_t{py} << 16 | 0x7FFF));
    InsertSorted(&g_SeaList);
}

void CPirateIsland::Dock(std::uint16_t konvoi)
{
    CKonvoi* convoy = World::GetLiveKonvoi(konvoi);
    if (convoy == nullptr)
        return;
    // The repair chain runs through the town link: a convoy that still lies in a town leaves it first, or the
    // rest of that town's chain would be cut off behind it.
    if (CStadt* town = World::GetStadt(convoy->town))
    {
        World::RemoveKonvoiFromChain(&town->firstKonvoi, konvoi);
        convoy->SetTown(World::None8);
    }
    SetState(*convoy, INSELREP);
    // The newcomer becomes the head: with convoy 7 waiting, docking 12 gives 12, then 7. The old
    // head must be stored before repairChain is overwritten, or the others are lost.
    convoy->nextInTown = repairChain;
    repairChain = konvoi;
}

// Does not touch the repair chain, so a convoy lying in it must be unlinked first, as TickAtSea
// does.
void CPirateIsland::Launch(std::uint16_t konvoi)
{
    CKonvoi* convoy = World::GetLiveKonvoi(konvoi);
    if (convoy == nullptr)
        return;
    SetState(*convoy, AUF_SEE);
    convoy->crew = 0;
    convoy->spareCrew = 0;
    for (CSchiff* ship : convoy->GetShips())
    {
        const SchiffTypeValues& values = CSchiff::TypeValues(ship->type);
        ship->cannons = values.gunPorts;
        ship->crew = values.maxCrew;
    }
    convoy->RecalcCapacity();
    convoy->InsertSorted(this);
    convoy->weapons[0] = convoy->weapons[1] = convoy->crew;
    const GameTime now = World::GetGameTime();
    const std::int32_t seeds[3] = {static_cast<std::int32_t>(now & 15), static_cast<std::int32_t>((konvoi + now) & 15),
                                   static_cast<std::int32_t>(World::GetDay() & 15)};
    const std::int32_t cannons = convoy->weapons[5] & 0xFFFF;
    // Each seed is 0 to 15, so the factor runs from 3 to 6.75: 20 cannons and seed 4 give (4 + 12)
    // * 20 / 4 = 80.
    for (int i = 0; i < 3; ++i)
        convoy->weapons[2 + i] = (seeds[i] + 12) * cannons / 4;
}

void CPirateIsland::TickAtSea()
{
    if ((World::GetGameTime() & 63) != 0)
        return;
    // Points at the field holding the current index, first repairChain, later a predecessor's
    // nextInTown, so one write removes a convoy from any place in the chain.
    std::uint16_t* link = &repairChain;
    std::uint32_t steps = 0;
    while (CKonvoi* convoy = World::GetLiveKonvoi(*link))
    {
        // More steps than the table has entries mean that the chain loops.
        if (++steps > World::GetKonvoiTableSize())
            break;
        bool repaired = true;
        for (CSchiff* ship : convoy->GetShips())
        {
            // A pass adds a 128th of the full hull, capped at the full value: maxHull 12800 gains
            // 100.
            if (ship->hull < ship->maxHull)
                ship->hull = std::min(ship->maxHull, ship->hull + (ship->maxHull >> 7));
            repaired = repaired && ship->hull >= ship->maxHull;
        }
        if (!repaired)
        {
            link = &convoy->nextInTown;
            continue;
        }
        // The index is copied before its field is overwritten. The link stays put, so the next
        // round looks at the successor.
        const std::uint16_t leaving = *link;
        *link = convoy->nextInTown;
        convoy->nextInTown = 65535;
        Launch(leaving);
    }
}

std::uint32_t CPirateIsland::GetSaveSize()
{
    // RecordSize covers the fields from the repair chain to the hideout byte plus the square
    // marker; entries take 8 bytes each.
    return static_cast<std::uint32_t>(SeaObject::GetSaveSize()) + IslandRecordSize + RecordSize +
           8 * static_cast<std::uint32_t>(entries.size()) + (square ? square->GetSaveSize() : 0);
}

void CPirateIsland::Save(CByteWriter& out) const
{
    SeaObject::Save(out);
    out.U8(slotByte);
    out.U8(commandByte);
    out.U16(visitorChain);
    out.U16(repairChain);
    out.U16(static_cast<std::uint16_t>(entries.size()));
    out.U16(entries.empty() ? 0 : entryCount2);
    out.U32(islandWordA);
    out.U32(islandWordB);
    out.U8(islandByteA);
    out.U8(islandByteB);
    out.U8(hideoutIndex);
    for (const auto& entry : entries)
        out.Bytes(entry.data(), entry.size());
    out.U8(square ? SquareFollows : 0);
    if (square)
        square->Save(out);
}

void CPirateIsland::Load(CByteReader& in, std::uint32_t version)
{
    // The record is read once aside, so that a refused one leaves this island untouched.
    const std::size_t start = in.Offset();
    ReadRecordOrThrow(PirateIslandSourceFile, PirateIslandSection,
                      [&]
                      {
                          // The island's own part keeps the layout of its save's version.
                          CPirateIsland probe;
                          probe.CIsland::Load(in, version);
                          probe.repairChain = in.U16();
                          const std::uint16_t count = in.U16();
                          probe.entryCount2 = in.U16();
                          probe.islandWordA = in.U32();
                          probe.islandWordB = in.U32();
                          probe.islandByteA = in.U8();
                          probe.islandByteB = in.U8();
                          probe.hideoutIndex = version >= FirstVersionWithHideout ? in.U8() : 255;
                          // Makes sure the entries are there before the vector is sized from a
                          // count in the save.
                          in.Require(8 * static_cast<std::size_t>(count));
                          probe.entries.resize(count);
                          for (auto& entry : probe.entries)
                              in.Bytes(entry.data(), entry.size());
                          const std::uint8_t marker = in.U8();
                          if (marker == SquareFollows)
                          {
                              probe.square = std::make_unique<CStadtplatz>();
                              probe.square->Load(in);
                          }
                          else if (marker != 0)
                              throw CExeptInfo(PirateIslandSourceFile, PirateIslandSection);
                          const std::size_t end = in.Offset();
                          // The base part is read into this island only after the whole record has
                          // passed in the probe; the reader then returns to the record's end for
                          // the caller.
                          in.Seek(start);
                          CIsland::Load(in, version);
                          in.Seek(end);
                          repairChain = probe.repairChain;
                          entryCount2 = probe.entryCount2;
                          islandWordA = probe.islandWordA;
                          islandWordB = probe.islandWordB;
                          islandByteA = probe.islandByteA;
                          islandByteB = probe.islandByteB;
                          hideoutIndex = probe.hideoutIndex;
                          entries = std::move(probe.entries);
                          square = std::move(probe.square);
                      });
}
