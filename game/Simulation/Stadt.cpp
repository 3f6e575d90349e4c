/*
 * Keeps a town's record and answers questions about it: saving and loading, its place on the sea
 * and on the map, situation flags, supply and export figures, sailors and housing. AssignMapSlot
 * finds the sea point and PlaceOnSea links the town into the sorted sea list. Changes to the
 * situation go through two setters that signal the world only for a known town. BalanceHousing
 * brings the occupied housing into line with the population by moving people in and out of the
 * town's chain of CKontor objects.
 */
#include "Stadt.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandRecord.h"
#include "ExceptionResNotAdded.h"
#include "Haendler.h"
#include "IniReader.h"
#include "Kontor.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NetGame.h"
#include "RecordGuard.h"
#include "SeaListHead.h"
#include "Verstecke.h"
#include "World.h"
#include "WorldSignals.h"

#include <stdexcept>

namespace
{
const char* const StadtSourceFile = "Simulation\\Stadt";
// The system's 8-bit texts are Windows-1252; the sinks turn them into UTF-8 where they leave the program.
const char* const StadtSection = "St\xE4"
                                 "dte";

// Offsets of a town's drawn position from its sea point, by the direction in which its harbour lies.
constexpr std::int32_t SeaSideOffsetX[8] = {0, -15, -15, -15, 0, 15, 15, 15};
constexpr std::int32_t SeaSideOffsetY[8] = {15, 15, 0, -15, -15, -15, 0, 15};
} // namespace

// A town never sails: its step at sea does nothing.
CStadt::CStadt()
{
    m_restsWithoutRoute = true;
}

CStadt::~CStadt() = default;

// The fields Save writes after the buildings come to 27 bytes; one added there must be added to
// this sum and to ReadRecord in the same order.
std::uint32_t CStadt::GetSaveSize()
{
    return CLagerbestand::SaveSize + GetBuildingsSaveSize() + CStadtMarkt::SaveSize +
           static_cast<std::uint32_t>(SeaObject::GetSaveSize()) + OwnSaveSize;
}

void CStadt::Save(CByteWriter& out) const
{
    SeaObject::Save(out);
    stock.Save(out);
    SaveMarket(out);
    SaveBuildings(out);
    out.U16(firstShip);
    out.U16(firstKonvoi);
    out.U16(firstShipyardShip);
    out.U16(firstCaptain);
    out.U16(firstNPC);
    out.U16(sailors);
    out.U16(hireLimit);
    out.U16(governor);
    out.U16(crowdedDays);
    out.I16(mood);
    out.I16(moodTarget);
    out.U8(nation);
    out.U8(nextOfNation);
    out.U8(shortageDays);
    out.U8(spareByte);
    out.U8(moodLevel);
}

void CStadt::Load(CByteReader& in, std::uint32_t version)
{
    // A damaged record must not leave the town half read: a scratch town reads it first.
    {
        // The copied reader advances on its own, so the original still stands at the start of the
        // record for the second read.
        CByteReader trial = in;
        CStadt scratch;
        scratch.ReadRecord(trial, version);
    }
    ReadRecord(in, version);
}

void CStadt::ReadRecord(CByteReader& in, std::uint32_t version)
{
    ReadRecordOrThrow(StadtSourceFile, StadtSection,
                      [&]
                      {
                          SeaObject::Load(in, version);
                          stock.Load(in, version);
                          LoadMarket(in, version);
                          LoadBuildings(in);
                          firstShip = in.U16();
                          firstKonvoi = in.U16();
                          firstShipyardShip = in.U16();
                          firstCaptain = in.U16();
                          firstNPC = in.U16();
                          sailors = in.U16();
                          hireLimit = in.U16();
                          governor = in.U16();
                          // Records before version 26 do not hold this word; reading it regardless
                          // would shift every field after it.
                          crowdedDays = version >= 26 ? in.U16() : 0;
                          mood = in.I16();
                          moodTarget = in.I16();
                          nation = in.U8();
                          nextOfNation = in.U8();
                          shortageDays = in.U8();
                          spareByte = in.U8();
                          // Level 4, given to records before version 8, means a house capacity of
                          // 100 in GetHouseCapacity.
                          moodLevel = version >= 8 ? in.U8() : 4;
                      });
}

bool CStadt::ReadTownData(StadtDatenRecord& out, std::uint8_t n)
{
    using namespace NK2dLib;
    NamedObjectRegistry* registry = g_pNamedObjectRegistry;
    if (!registry)
        throw std::logic_error("CStadt::ReadTownData: the 2D library is not started");
    CIniReader* ini = nullptr;
    try
    {
        ini = registry->AcquireAs<CIniReader>(NStadtDaten::FileName, 0);
    }
    catch (const CExceptionResNotAdded&)
    {
        // No town file, an empty one or another kind of resource under its name: there is no such town, and the
        // record is cleared as for any other.
        out = StadtDatenRecord{};
        return false;
    }
    const bool valid = NStadtDaten::ReadRecord(*ini, n, out);
    // Pairs with AcquireAs above. The record has been copied out by now, so the reader may go.
    if (registry->Release(ini) == 0)
        delete ini;
    return valid;
}

namespace
{
struct DrawnPoint
{
    std::int32_t x;
    std::int32_t y;
};

// A fixed town stands where the session's town map puts it; a founded one off its sea point, on the side where
// its harbour lies.
DrawnPoint DrawnPosition(const CStadt& town)
{
    if (town.ownIndex < CStadt::FixedTownCount)
    {
        std::uint16_t px = 0;
        std::uint16_t py = 0;
        GetNetGame().GetTownPosition(town.ownIndex, px, py);
        return {px, py};
    }
    // Direction 3 draws a town at sea point (200, 100) at (185, 85); a direction of 8 or more
    // leaves it on its sea point.
    const std::uint8_t d = town.square.GetSeaDirection();
    return {town.WholeX() + (d < 8 ? SeaSideOffsetX[d] : 0), town.WholeY() + (d < 8 ? SeaSideOffsetY[d] : 0)};
}
} // namespace

std::int32_t CStadt::GetPositionX() const
{
    return DrawnPosition(*this).x;
}

std::int32_t CStadt::GetPositionY() const
{
    return DrawnPosition(*this).y;
}

// Only a player's trader can own a town; any other kind, or an index without a trader, leaves 255
// for no owner.
void CStadt::SetOwnerTrader(std::uint32_t trader)
{
    const std::uint8_t t = static_cast<std::uint8_t>(trader);
    const CHaendler* h = World::GetHaendler(t);
    ownerTrader = (h && h->kind == HAENDLER_KIND_PLAYER) ? t : 255;
}

// The position must be set first, because the insertion sorts by it.
void CStadt::PlaceOnSea(std::int16_t px, std::int16_t py)
{
    PlaceAt(px, py);
    InsertSorted(&g_SeaList);
}

// A slot below HideoutSlotBase takes the approach point of the session's town map. When the
// session has none, the same number picks a hideout instead.
void CStadt::AssignMapSlot(std::uint8_t slot)
{
    if (slot < HideoutSlotBase)
    {
        std::uint16_t ax = 0;
        std::uint16_t ay = 0;
        if (GetNetGame().GetTownApproach(slot, ax, ay))
        {
            mapSlot = slot;
            PlaceOnSea(static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay));
            return;
        }
    }
    const std::uint32_t base = slot >= HideoutSlotBase ? slot - HideoutSlotBase : slot;
    // Without a single hideout there is no free position to take; the town stays where it is.
    if (g_Verstecke.count == 0)
        return;
    // Wraps round the table: 7 with five hideouts gives hideout 2.
    const std::uint8_t k = static_cast<std::uint8_t>(base % g_Verstecke.count);
    std::uint16_t hx = 0;
    std::uint16_t hy = 0;
    g_Verstecke.TakePosition(k, hx, hy);
    // Records the hideout actually chosen, so passing mapSlot back in picks the same one while the
    // count is unchanged.
    mapSlot = static_cast<std::uint8_t>(k + HideoutSlotBase);
    PlaceOnSea(static_cast<std::int16_t>(hx), static_cast<std::int16_t>(hy));
}

// Tests the flags after the change: setting the known flag is itself signalled, while clearing it
// is not.
void CStadt::EmitChangedIfKnown()
{
    if (situation & STADT_SITUATION_KNOWN)
        World::Signals().townSituationChanged.emit(ownIndex);
}

void CStadt::SetSituationFlags(std::uint32_t bits)
{
    // Returns only when every requested bit is set already; one missing bit is enough to go on and
    // signal. ClearSituationFlags likewise goes on when at least one of its bits is set.
    if ((situation & bits) == bits)
        return;
    situation |= bits;
    EmitChangedIfKnown();
}

void CStadt::ClearSituationFlags(std::uint32_t bits)
{
    if ((situation & bits) == 0)
        return;
    situation &= ~bits;
    EmitChangedIfKnown();
}

// Clamps to 1 up to MaxStrengthLevel, so 0 and negative levels become 1.
void CStadt::SetStrengthLevel(std::int8_t level)
{
    if (level <= 0)
        strengthLevel = 1;
    else if (level > static_cast<std::int8_t>(MaxStrengthLevel))
        strengthLevel = MaxStrengthLevel;
    else
        strengthLevel = static_cast<std::uint16_t>(level);
}

// Kinds 0 to 14 each have a bit, kind 3 being 0x0008; higher kinds are ignored.
void CStadt::SetBusinessAllowed(std::uint32_t kind, bool on)
{
    if (kind >= 15)
        return;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << kind);
    if (on)
        businessMask |= bit;
    else
        businessMask &= static_cast<std::uint16_t>(~bit);
}

void CStadt::AssignFoundedName(std::u16string_view name)
{
    if (!(situation & STADT_SITUATION_FOUNDED))
        return;
    nameIndex = CNamensregister::Get().AddName(2, name);
}

// A reputation of 30 is low, 31 is not; without a local trader the answer is false.
bool CStadt::IsReputationLow() const
{
    const CHaendler* local = World::GetHaendler(GetNetGame().GetLocalTraderIndex());
    if (!local)
        return false;
    return local->GetReputationInTown(ownIndex) < 31;
}

std::uint32_t CStadt::TakeCash()
{
    const std::uint32_t taken = cash + cashReserve;
    cash = 0;
    cashReserve = 0;
    return taken;
}

// The four thresholds must ascend. With 10, 20, 40 and 80 a stock of 30 lies halfway between the
// second and third and gives 2.5, raw 163840. A stock of exactly 20 gives 1 + 10/10 = 2, so the
// level does not jump at a threshold.
FixedPoint16 CStadt::GetSupplyLevel(std::uint32_t ware) const
{
    if (ware >= 19)
        return FixedPoint16::FromRaw(0);
    const std::int64_t s = stock.amount[ware];
    const auto& t = thresholds[ware];
    // Where the stock stands between two thresholds, as a 16.16 fraction of the gap.
    auto between = [](std::int32_t whole, std::int64_t above, std::int64_t width)
    {
        // A first threshold of 0 with an empty stock has no width to divide by and counts as level
        // 0.
        const std::int64_t part = width != 0 ? (above << 16) / width : 0;
        return FixedPoint16::FromRaw(static_cast<std::int32_t>((static_cast<std::int64_t>(whole) << 16) + part));
    };
    if (s > t[3])
        return FixedPoint16::FromInt(4);
    if (s > t[2])
        return between(3, s - t[2], static_cast<std::int64_t>(t[3]) - t[2]);
    if (s > t[1])
        return between(2, s - t[1], static_cast<std::int64_t>(t[2]) - t[1]);
    if (s > t[0])
        return between(1, s - t[0], static_cast<std::int64_t>(t[1]) - t[0]);
    return between(0, s, t[0]);
}

// Six days of the nation's use, shared out by population: a use of 100, 2000 inhabitants and a
// flagged population of 10000 give 1200000 / 10000 = 120. Only wares 10 to 14 of a colonial town
// have a quota.
std::uint32_t CStadt::GetExportQuota(std::uint32_t ware) const
{
    const CNation* owner = World::GetNation(nation);
    if (!(situation & STADT_SITUATION_COLONIAL) || ware < 10 || ware > 14 || owner == nullptr ||
        owner->flaggedPopulation == 0)
        return 0;
    // The product of a nation's daily use and a town's people passes 32 bits in a large colonial empire
    // (100,000 a day and 10,000 inhabitants), so it is taken in 64 bits.
    const std::uint64_t share = static_cast<std::uint64_t>(owner->consumption[ware]) * population * 6;
    return static_cast<std::uint32_t>(share / owner->flaggedPopulation);
}

void CStadt::HireSailors(std::uint32_t trader, std::uint16_t count)
{
    // The trader's pool is handed the number of sailors before the deduction below, so the order
    // matters.
    if (CHaendler* h = World::GetHaendler(static_cast<std::uint8_t>(trader)))
        h->ConsumeSailorPool(ownIndex, count, sailors);
    sailors = count > sailors ? 0 : static_cast<std::uint16_t>(sailors - count);
}

void CStadt::MarkVisible()
{
    visible = true;
    const std::uint32_t localIndex = GetNetGame().GetLocalTraderIndex();
    const CHaendler* local = World::GetHaendler(localIndex);
    if (!local || local->KnowsTown(ownIndex))
        return;
    // A town founded by another player is that player's to reveal.
    if (ownerTrader < 255 && ownerTrader != localIndex)
        return;
    // The discovery is queued as a command instead of being written to the trader here.
    CommandRecord record;
    record.Reset();
    record.type = CmdTraderDiscoverTown;
    record.a1 = ownIndex;
    record.a2 = localIndex;
    GetNetGame().EnqueueCommand(record);
}

void CStadt::TickInHarbour()
{
    // Taking the town out and inserting it again puts it where its current position belongs in the
    // list.
    Unlink();
    InsertSorted(&g_SeaList);
}

std::int32_t CStadt::GetSpeed()
{
    return 0;
}

// ---- Housing

std::uint16_t CStadt::GetHouseCapacity() const
{
    // Indexed by moodLevel; levels above 7 count as 7.
    static constexpr std::uint16_t ByMood[8] = {40, 40, 60, 60, 100, 120, 120, 120};
    return ByMood[moodLevel < 8 ? moodLevel : 7];
}

// An index at or past the table size ends the chain, and the limit on the number of entries stops
// a chain that runs in a circle.
std::vector<CKontor*> CStadt::GetKontore() const
{
    std::vector<CKontor*> posts;
    const std::uint16_t size = World::GetKontorTableSize();
    for (std::uint16_t k = firstKontor; k < size && posts.size() < size; k = World::GetKontorByIndex(k)->nextInTown)
        posts.push_back(World::GetKontorByIndex(k));
    return posts;
}

void CStadt::BalanceHousing()
{
    // Inhabitants minus occupied places: 1000 places with 200 free and 850 people leave 50
    // homeless. Nothing happens at 0, or when people are homeless but no place is free.
    const std::int32_t homeless = freeHousing - housingPlaces + population;
    const std::uint16_t capacity = GetHouseCapacity();
    if (homeless >= 1 && freeHousing > 0)
    {
        FixedPoint32 pool = FixedPoint32::FromInt(homeless);
        const std::uint16_t freeTotal = freeHousing;
        for (CKontor* post : GetKontore())
            post->MoveIn(pool, homeless, freeTotal, capacity);
        // The pool carries what is left from one post to the next. If 8 of 50 remain, 42 have
        // moved in and free housing falls from 200 to 158.
        freeHousing = static_cast<std::uint16_t>(freeHousing - (homeless - pool.High()));
    }
    else if (homeless < 0)
    {
        const std::int32_t deficit = -homeless;
        std::int32_t remaining = deficit;
        for (CKontor* post : GetKontore())
            post->MoveOut(remaining, deficit, population, capacity);
        // Vacated places above the housing capacity are dropped and the rest become free. With
        // 1000 places, 200 free, 700 people and a cut of 100, a capacity of 960 gives 260 free of
        // 960, while a capacity of 850 gives 200 free of 900. Both leave 700 occupied.
        const std::int32_t cut = deficit - remaining;
        const std::int32_t overfill = housingPlaces - housingCapacity;
        if (overfill < cut)
        {
            freeHousing = static_cast<std::uint16_t>(freeHousing + cut - overfill);
            housingPlaces = housingCapacity;
        }
        else
        {
            housingPlaces = static_cast<std::uint16_t>(housingPlaces - cut);
        }
    }
}
