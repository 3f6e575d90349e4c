/*
 * Keeps one trading house, a player's or the computer's: its money, rank, standing with the
 * nations, rights in towns, letters of marque, and its ships, convoys and posts. Those are linked
 * by table index, a chain ends at an index outside the table, and the walks bound their steps so
 * that a looping chain ends too. Trades change the money first and then book the amount in the
 * statistics block, which a house may lack. DailyUpdate drives the recurring changes in a fixed
 * order. New computer houses get their fleet from the two set-up methods, which then call Init for
 * reputation and known towns.
 */
#include "Haendler.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "EreignisListe.h"
#include "FixedPoint32.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NetGame.h"
#include "RecordGuard.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TextIds.h"
#include "TextTable.h"
#include "UPReport.h"
#include "Value32.h"
#include "World.h"
#include "WorldSignals.h"

#include <algorithm>
#include <bit>

namespace
{
const char* const HaendlerSourceFile = "Simulation\\Haendler";
const char* const HaendlerSection = "Haendler";

// One whole point in the raw 16.16 form in which reputation is stored, so limits and changes can
// be written as whole points.
constexpr std::int32_t TraderOne = 65536;
constexpr std::int32_t MaxReputation = 60 * TraderOne;
// ClampReputation lifts a player's standing with the home nation from 20 or less to 21, the lowest
// value that still gives reputation level 1.
constexpr std::int32_t PlayerHomeFloor = 20 * TraderOne;
constexpr std::int32_t PlayerHomeRaised = 21 * TraderOne;

// Load compares a record's version with these to learn which fields it holds and how wide they
// are. Save always writes the newest layout.
constexpr std::uint32_t VersionFifthAttackCounter = 502;
constexpr std::uint32_t VersionSettingC = 6;
constexpr std::uint32_t VersionSettingD = 11;
constexpr std::uint32_t VersionWithoutReputationPadding = 12;
constexpr std::uint32_t VersionTownCountLayout = 107;
constexpr std::uint32_t VersionBuildingPoints = 10;

bool NationsAtWar(std::uint32_t a, std::uint32_t b)
{
    // A nation that cannot be found is at peace with everyone.
    const CNation* nation = World::GetNation(static_cast<std::uint8_t>(a));
    return nation != nullptr && nation->IsAtWarWith(static_cast<std::uint8_t>(b));
}

// The low word goes first, and ReadMask relies on that order.
void WriteMask(CByteWriter& out, std::uint64_t mask)
{
    out.U32(static_cast<std::uint32_t>(mask));
    out.U32(static_cast<std::uint32_t>(mask >> 32));
}

std::uint64_t ReadMask(CByteReader& in)
{
    // Two statements fix the order of the reads; inside one expression the compiler could call
    // them in either order and swap the halves.
    const std::uint64_t low = in.U32();
    const std::uint64_t high = in.U32();
    return low | (high << 32);
}
} // namespace

CHaendler::CHaendler()
{
    // DailyUpdate counts days only below 20, so 255 stays in place until EnterTown sets the town
    // to 0.
    daysSinceVisit.fill(255);
}

// Destroying or moving the statistics block needs the full CHaendlerStatistik, which this source
// includes.
CHaendler::~CHaendler() = default;

CHaendler::CHaendler(CHaendler&& other) noexcept = default;

CHaendler& CHaendler::operator=(CHaendler&& other) noexcept = default;

// ---- Persistence

std::uint32_t CHaendler::GetSaveSize() const
{
    return GetSaveSize(World::GetTownCount());
}

std::uint32_t CHaendler::GetSaveSize(std::uint8_t townCount) const
{
    // The two bytes a town are its entries in townBytes and daysSinceVisit.
    return FixedSaveSize + 2u * townCount + (statistics ? statistics->GetSaveSize(townCount) : 0);
}

void CHaendler::Save(CByteWriter& out) const
{
    Save(out, World::GetTownCount());
}

void CHaendler::Save(CByteWriter& out, std::uint8_t townCount) const
{
    // No more than MaxTowns entries exist in the town arrays, whatever count the caller gives.
    const int n = std::min<int>(townCount, MaxTowns);
    out.I32(money);
    out.U16(kind);
    out.U16(firstShip);
    out.U16(firstKonvoi);
    out.U16(firstKontor);
    out.U8(homeNation);
    out.U8(startTown);
    out.U16(logBookHead);
    out.U8(clientNumber);
    out.Bytes(reserved.data(), reserved.size());
    out.U8(stateByte);
    out.U16(nextOfNation);
    out.U16(ownIndex);
    out.I32(rankPoints.Raw());
    WriteMask(out, kontorRights);
    WriteMask(out, knownTowns);
    out.Bytes(lettersOfMarque.data(), lettersOfMarque.size());
    out.U8(static_cast<std::uint8_t>(homeTown));
    out.U32(eventFlags);
    out.U16(cappedCounterLimit);
    out.U16(cappedCounter);
    out.U32(reportBits);
    out.U16(attacksOnKind0);
    out.U16(attacksOnOthers);
    out.U16(battleCounter);
    out.U16(attacksOnBuccaneers);
    out.U16(attacksOnKind2);
    out.U8(firstName);
    out.U8(familyName);
    out.U8(settingC);
    out.U8(settingD);
    for (const FixedPoint16& r : reputation)
        out.I32(r.Raw());
    out.Bytes(townBytes.data(), n);
    WriteMask(out, visitedTowns);
    out.U16(spouse);
    out.U32(timeStamp);
    out.Bytes(daysSinceVisit.data(), n);
    out.U8(styleFlag ? 1 : 0);
    out.U8(styleValue);
    out.U8(shipPoints);
    out.U8(buildingPoints);
    // Load takes any value but 0 as the sign that a statistics block follows.
    out.U8(statistics ? StatisticsMarker : 0);
    if (statistics)
        statistics->Save(out, townCount);
}

void CHaendler::Load(CByteReader& in, std::uint32_t version)
{
    Load(in, version, World::GetTownCount());
}

void CHaendler::Load(CByteReader& in, std::uint32_t version, std::uint8_t townCount)
{
    // A house knows at most 64 towns; more cannot come from a sound save.
    CheckSavedCount(townCount, MaxTowns, HaendlerSourceFile, HaendlerSection);
    // Everything is read into a separate house that replaces this one only at the end, so a record
    // that throws leaves this house unchanged.
    CHaendler read;
    ReadRecordOrThrow(HaendlerSourceFile, HaendlerSection,
                      [&]
                      {
                          read.money = in.I32();
                          read.kind = in.U16();
                          read.firstShip = in.U16();
                          read.firstKonvoi = in.U16();
                          read.firstKontor = in.U16();
                          read.homeNation = in.U8();
                          read.startTown = in.U8();
                          read.logBookHead = in.U16();
                          read.clientNumber = in.U8();
                          in.Bytes(read.reserved.data(), read.reserved.size());
                          read.stateByte = in.U8();
                          read.nextOfNation = in.U16();
                          read.ownIndex = in.U16();
                          read.rankPoints = FixedPoint16::FromRaw(in.I32());
                          read.kontorRights = ReadMask(in);
                          read.knownTowns = ReadMask(in);
                          in.Bytes(read.lettersOfMarque.data(), read.lettersOfMarque.size());
                          // Stored as a signed byte: 255 comes back as the 16-bit "none".
                          read.homeTown = static_cast<std::uint16_t>(static_cast<std::int16_t>(in.I8()));
                          read.eventFlags = in.U32();
                          read.cappedCounterLimit = in.U16();
                          read.cappedCounter = in.U16();
                          read.reportBits = in.U32();
                          read.attacksOnKind0 = in.U16();
                          read.attacksOnOthers = in.U16();
                          read.battleCounter = in.U16();
                          read.attacksOnBuccaneers = in.U16();
                          read.attacksOnKind2 = version >= VersionFifthAttackCounter ? in.U16() : 0;
                          read.firstName = in.U8();
                          read.familyName = in.U8();
                          read.settingC = version >= VersionSettingC ? in.U8() : 255;
                          read.settingD = version >= VersionSettingD ? in.U8() : 255;
                          for (FixedPoint16& r : read.reputation)
                              r = FixedPoint16::FromRaw(in.I32());
                          // Older records carry 16 more bytes after the reputations; without the
                          // skip every later field would be read from the wrong place.
                          if (version < VersionWithoutReputationPadding)
                              in.Skip(16);
                          // Entries beyond the record's towns are not read and keep these values:
                          // no town byte, and no visit yet.
                          read.townBytes.fill(0);
                          read.daysSinceVisit.fill(255);
                          const bool oldLayout = version < VersionTownCountLayout;
                          // Records before version 107 hold MaxTowns entries in both town tables
                          // however many towns exist, and store the days as 32-bit values. Later
                          // ones hold one byte for each existing town.
                          const int n = oldLayout ? MaxTowns : townCount;
                          in.Bytes(read.townBytes.data(), n);
                          read.visitedTowns = ReadMask(in);
                          read.spouse = in.U16();
                          read.timeStamp = in.U32();
                          for (int t = 0; t < n; ++t)
                              read.daysSinceVisit[t] = oldLayout ? static_cast<std::uint8_t>(in.U32()) : in.U8();
                          read.styleFlag = in.U8() != 0 ? 1 : 0;
                          read.styleValue = in.U8();
                          read.shipPoints = in.U8();
                          read.buildingPoints = version >= VersionBuildingPoints ? in.U8() : 0;
                          // Read into a block of its own: a refused record leaves the house's block, or its
                          // lack of one, as it was.
                          if (in.U8() != 0)
                          {
                              read.statistics = std::make_unique<CHaendlerStatistik>();
                              read.statistics->Load(in, version, townCount);
                          }
                      });
    // Neither the route points nor the last link are in the record, so a loaded house starts
    // without them.
    read.routePoints.Clear();
    read.lastLink = 65535;
    *this = std::move(read);
}

// ---- Queries

bool CHaendler::IsTown(std::uint32_t town) const
{
    // The second bound holds even if the world has more towns: the masks have 64 bits and the town
    // arrays MaxTowns entries.
    return town < World::GetTownCount() && town < static_cast<std::uint32_t>(MaxTowns);
}

std::uint8_t CHaendler::GetRank() const
{
    const std::int32_t whole = rankPoints.Raw() >> 16;
    std::uint8_t rank = 0;
    // The last level whose threshold is reached wins, and a house that reaches none has rank 0.
    // Fractions of a point do not count.
    for (std::uint8_t level = 0; level < RankThresholds.size(); ++level)
    {
        if (whole >= static_cast<std::int32_t>(RankThresholds[level]))
            rank = level;
    }
    return rank;
}

std::int32_t CHaendler::GetReputation(std::uint32_t nation) const
{
    if (nation >= NationCount)
        return 0;
    // The shift drops the fraction, so 40.9 points read as 40 and GetReputationLevel answers 2,
    // not 3.
    return reputation[nation].Raw() >> 16;
}

std::uint8_t CHaendler::GetReputationLevel(std::uint32_t nation) const
{
    const std::int32_t r = GetReputation(nation);
    if (r >= 41)
        return 3;
    if (r >= 31)
        return 2;
    if (r >= 21)
        return 1;
    return 0;
}

std::int32_t CHaendler::GetReputationInTown(std::uint32_t town) const
{
    const CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    return stadt ? GetReputation(stadt->nation) : 0;
}

std::uint8_t CHaendler::GetReputationLevelInTown(std::uint32_t town) const
{
    const CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    // A town whose flag is none of the nations gives level 0, the same answer as a town that does
    // not exist.
    return stadt && stadt->nation < NationCount ? GetReputationLevel(stadt->nation) : 0;
}

void CHaendler::GetLevelFractionInTown(std::uint32_t town, FixedPoint16& out) const
{
    // Level 3 gives raw 6553, just under a tenth; level 0 gives 0.
    out = FixedPoint16::FromRaw(GetReputationLevelInTown(town) * 65536 / 30);
}

bool CHaendler::KnowsTown(std::uint32_t town) const
{
    return IsTown(town) && (knownTowns & TownBit(town)) != 0;
}

bool CHaendler::IsComputerHouse(std::uint16_t trader)
{
    const CHaendler* h = World::GetHaendler(trader);
    // An index without a house answers false, so false alone does not prove a player house.
    return h != nullptr && !h->IsPlayerHouse();
}

bool CHaendler::HasKontorIn(std::uint32_t town) const
{
    return IsTown(town) && (kontorRights & TownBit(town)) != 0;
}

bool CHaendler::HasVisited(std::uint32_t town) const
{
    // An unknown town counts as visited, so that nothing waits for a visit that cannot come.
    return !IsTown(town) || (visitedTowns & TownBit(town)) != 0;
}

std::uint32_t CHaendler::CountKontorRights() const
{
    const std::uint32_t towns = World::GetTownCount();
    // Rights for towns beyond the present count are masked out. With 64 towns the shift would be
    // as wide as the type and undefined, hence the separate case.
    const std::uint64_t existing = towns >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << towns) - 1;
    std::uint32_t count = static_cast<std::uint32_t>(std::popcount(kontorRights & existing));
    // A home town is unset only when it is neither a town nor below the fixed towns' range.
    const bool homeValid = homeTown < towns || homeTown < HomeTownLimit;
    // A house with a home town has one right free of the count, but only beside others: four
    // rights count as three, a single one still counts as one.
    if (homeValid && count > 1)
        count -= 1;
    return count;
}

bool CHaendler::HasLetterOfMarque(std::uint32_t issuer, std::uint32_t target) const
{
    if (issuer >= NationCount || target >= NationCount)
        return false;
    // Each issuer has one byte in which bit t stands for a letter against nation t.
    return (lettersOfMarque[issuer] & (1u << target)) != 0;
}

bool CHaendler::HasWife() const
{
    // Any index outside the table, such as 65535, means unmarried.
    return spouse < World::GetNPCTableSize();
}

bool CHaendler::MayAddConvoy() const
{
    std::uint32_t count = 0;
    for (std::uint16_t k = firstKonvoi; const CKonvoi* konvoi = World::GetKonvoi(k); k = konvoi->nextOfOwner)
    {
        if (++count > World::GetKonvoiTableSize())
            break; // a looping chain
    }
    // The test is strict because the new convoy must still fit: with a limit of 3, a house that
    // has 2 may add one and a house that has 3 may not.
    return count < MaxConvoysByRank[GetRank()];
}

bool CHaendler::IsLandingAt(std::uint32_t town) const
{
    const CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    if (!stadt)
        return false;
    // The town's own flag answers for any house; only without it are this house's convoys
    // searched.
    if (stadt->situation & STADT_SITUATION_LANDING)
        return true;
    std::uint32_t guard = 0;
    for (std::uint16_t k = firstKonvoi; const CKonvoi* konvoi = World::GetKonvoi(k); k = konvoi->nextOfOwner)
    {
        // The range test relies on the landing states standing together in the enumeration, from
        // LANDUNG to LANDE_AB.
        if (konvoi->town == town && konvoi->state >= LANDUNG && konvoi->state <= LANDE_AB)
            return true;
        if (++guard > World::GetKonvoiTableSize())
            break;
    }
    return false;
}

std::uint8_t CHaendler::GetDaysSinceVisit(std::uint32_t town) const
{
    return IsTown(town) ? daysSinceVisit[town] : 0;
}

std::uint32_t CHaendler::RollRankAmount() const
{
    SimRandom random;
    // Only bits 8 to 15 of the clock enter the seed, so repeated calls give the same amount for
    // 256 ticks, half a day. The generator is a local one, so asking does not disturb the world's
    // draws.
    random.Seed((World::GetGameTime() & 0xFF00) | 1);
    const std::uint32_t r = random.Next();
    // Rank 0 gives 5000 to 24000 in steps of 1000, and each further rank adds 5000.
    return ((GetRank() + 1u) * 5u + r % 20u) * 1000u;
}

std::uint16_t CHaendler::FindKontor(std::uint32_t town) const
{
    // A right may exist without a post, and a post is found only with the right. The walk follows
    // the town's chain of posts and compares owners.
    if (!HasKontorIn(town))
        return 65535;
    const CStadt* stadt = World::GetStadt(static_cast<std::uint8_t>(town));
    std::uint32_t guard = 0;
    for (std::uint16_t p = stadt ? stadt->firstKontor : 65535; const CKontor* post = World::GetKontorByIndex(p);
         p = post->nextInTown)
    {
        if (post->owner == ownIndex)
            return p;
        if (++guard > World::GetKontorTableSize())
            break;
    }
    return 65535;
}

// ---- Rank

void CHaendler::AddRankPoints(FixedPoint16 points)
{
    // Points are only ever added here, so the rank cannot fall; ResetRankProgress is the way down.
    if (points.Raw() < 0)
        return;
    const std::uint8_t oldRank = GetRank();
    // The sum is taken in 64 bits so that it cannot overflow before the cap is applied.
    std::int64_t raw = static_cast<std::int64_t>(rankPoints.Raw()) + points.Raw();
    if ((raw >> 16) > static_cast<std::int64_t>(MaxRankPoints))
        raw = static_cast<std::int64_t>(MaxRankPoints) << 16;
    rankPoints = FixedPoint16::FromRaw(static_cast<std::int32_t>(raw));
    const std::uint8_t newRank = GetRank();
    if (newRank <= oldRank)
        return;

    for (const WorldFlagEntry* entry = World::GetFlagListHead(); entry;)
    {
        // The successor is read before the event goes out, because the mission that handles it may
        // take its own entry off the list.
        const WorldFlagEntry* next = entry->next;
        if (entry->flags & EVENT_TRADER_LEVELUP)
        {
            MissionEvent event{};
            event.words[0] = MissionEvent::KindWorldEvent;
            event.words[1] = EVENT_TRADER_LEVELUP;
            event.words[2] = ownIndex;
            // A rise over several ranks at once sends one event with the final rank, not one for
            // each step.
            event.words[3] = newRank;
            MissionHandler::Get().SendEvent(entry->entity, event);
        }
        entry = next;
    }
    // Missions hear of every house's rise, but the message and the chronicle entry are for players
    // only.
    if (IsPlayerHouse())
    {
        GetNetGame().PostMessage(21, static_cast<std::uint8_t>(ownIndex), 0xFFFFFFFF, 0xFFFFFFFF, newRank);
        CNachricht news;
        news.type = 305;
        news.senderA = homeNation;
        news.senderKind = 3;
        news.parameters[0] = firstName;
        news.parameters[1] = familyName;
        news.parameters[2] = newRank;
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, news);
    }
}

// With the two counters cleared, ship purchases and buildings can earn their capped points once
// more.
void CHaendler::ResetRankProgress()
{
    rankPoints = FixedPoint16::FromRaw(0);
    buildingPoints = 0;
    shipPoints = 0;
}

void CHaendler::ClaimReport(std::uint32_t report)
{
    // The bound keeps the shift inside the 32 bits of reportBits as well as refusing unknown
    // reports.
    if (report >= 20)
        return;
    reportBits |= 1u << report;
    if (CUPReport* record = World::GetUPReportRecord(static_cast<std::uint8_t>(report)))
        record->trader = static_cast<std::uint8_t>(ownIndex);
    // Later reports are worth more: report 5 gives 20 points, report 19 gives 76 and report 0
    // none.
    AddRankPoints(FixedPoint16::FromInt(static_cast<std::int32_t>(4 * report)));
}

void CHaendler::AddShipPoints(std::uint32_t points)
{
    if (shipPoints >= 100)
        return;
    // Purchases earn 100 points in all: a house at 95 that buys a ship worth 10 gets 5. The test
    // above keeps the subtraction from going below 0.
    const std::uint32_t given = std::min<std::uint32_t>(points, 100u - shipPoints);
    AddRankPoints(FixedPoint16::FromInt(static_cast<std::int32_t>(given)));
    shipPoints = static_cast<std::uint8_t>(shipPoints + given);
}

void CHaendler::AddBuildingPoints()
{
    // The field counts buildings, not points: 25 buildings at 4 points each give at most 100.
    if (buildingPoints >= 25)
        return;
    AddRankPoints(FixedPoint16::FromInt(4));
    buildingPoints += 1;
}

void CHaendler::StepCappedCounter()
{
    if (cappedCounter < cappedCounterLimit)
        ++cappedCounter;
}

void CHaendler::StampTime()
{
    timeStamp = World::GetGameTime();
}

// ---- Towns

void CHaendler::MarkTownKnown(std::uint32_t town)
{
    if (IsTown(town))
        knownTowns |= TownBit(town);
}

void CHaendler::SetKontorRight(std::uint32_t town)
{
    if (IsTown(town))
        kontorRights |= TownBit(town);
}

void CHaendler::ClearKontorRight(std::uint32_t town)
{
    if (IsTown(town))
        kontorRights &= ~TownBit(town);
}

void CHaendler::MarkVisited(std::uint32_t town)
{
    if (!IsTown(town))
        return;
    visitedTowns |= TownBit(town);
    // The figures of the town as the house last saw it go into the statistics and outlast the
    // visited bit, which DailyUpdate clears.
    if (statistics)
    {
        if (const CStadt* stadt = World::GetStadt(static_cast<std::uint8_t>(town)))
        {
            statistics->visitPopulation[town] = stadt->population;
            statistics->visitStrength[town] = static_cast<std::uint8_t>(stadt->strengthLevel);
            statistics->visitLevel[town] = stadt->moodLevel;
        }
    }
}

void CHaendler::EnterTown(std::uint32_t town)
{
    if (!IsTown(town))
        return;
    // Only the day count and the event bit change here; the visited bit is left to MarkVisited.
    eventFlags |= 0x4;
    daysSinceVisit[town] = 0;
}

void CHaendler::SetHomeTown(std::uint32_t town)
{
    if (!IsTown(town))
        return;
    // A home town is set once and never replaced here. Both bounds must be passed to count as
    // unset, the same rule that CountKontorRights uses.
    const bool unset = homeTown >= World::GetTownCount() && homeTown >= HomeTownLimit;
    const CStadt* stadt = World::GetStadt(static_cast<std::uint8_t>(town));
    if (!unset || !stadt || !(stadt->situation & STADT_SITUATION_FOUNDED))
        return;
    // The signal goes out before the field changes, so a listener must take the town from the
    // argument. Only the house played on this machine sends it.
    if (ownIndex == GetNetGame().GetLocalTraderIndex())
        World::Signals().homeTownSet.emit(static_cast<std::uint8_t>(town));
    homeTown = static_cast<std::uint16_t>(town);
}

std::uint32_t CHaendler::SetStyle(std::uint32_t choice, std::uint32_t mode)
{
    styleFlag = mode == 1 ? 1 : 0;
    // The choice packs two values: 7 stores style 1 and returns 2 to the caller.
    styleValue = static_cast<std::uint8_t>(choice % 3);
    return choice / 3;
}

void CHaendler::Init(std::uint8_t nation, std::uint8_t town, std::uint32_t seed)
{
    // The own nation starts at 60, the highest value, and the others at 35. A nation outside the
    // range, such as 255, leaves all of them at 35.
    for (std::uint32_t n = 0; n < NationCount; ++n)
        reputation[n] = FixedPoint16::FromInt(n == nation ? 60 : 35);
    startTown = town;

    // The start town and the four nearest of its nation (with a little chance in the distance) become known.
    knownTowns = 0;
    const CStadt* start = IsTown(town) ? World::GetStadt(town) : nullptr;
    if (start)
    {
        SimRandom random;
        // The same seed must give the same towns on every machine. Only its low 16 bits count, and
        // the set bit keeps it from being 0.
        random.Seed((seed & 0xFFFF) | 1);
        struct Ranked
        {
            std::uint8_t town;
            std::int64_t key;
        };
        std::vector<Ranked> ranked;
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        {
            const CStadt* other = World::GetStadt(t);
            if (t == town || !other || other->nation != start->nation)
                continue;
            const std::int64_t dx = other->WholeX() - start->WholeX();
            const std::int64_t dy = other->WholeY() - start->WholeY();
            // The key is the squared distance plus 0 to 4095, so chance can outweigh a small
            // difference: a town 30 away may score 900 + 4000 = 4900 and fall behind one 60 away
            // that scores 3600 + 100 = 3700.
            const std::int64_t key = dx * dx + dy * dy + (random.Next() & 4095);
            // A later town only passes one with a strictly greater key.
            auto at = std::upper_bound(ranked.begin(), ranked.end(), key,
                                       [](std::int64_t k, const Ranked& r) { return k < r.key; });
            ranked.insert(at, Ranked{t, key});
            // The list is cut after each insertion to stay short; only its first four entries are
            // used below.
            if (ranked.size() > 7)
                ranked.pop_back();
        }
        std::vector<std::uint8_t> known{town};
        // A nation with fewer towns simply gives fewer known ones; the start town is in the list
        // in any case.
        for (std::size_t i = 0; i < ranked.size() && i < 4; ++i)
            known.push_back(ranked[i].town);
        for (std::uint8_t t : known)
        {
            knownTowns |= TownBit(t);
            if (CStadt* stadt = World::GetStadt(t))
                stadt->SetSituationFlags(STADT_SITUATION_KNOWN);
        }
    }
    // A player starts as if the known towns had just been visited, which also fills their figures
    // if the statistics block already exists by now.
    if (IsPlayerHouse())
    {
        for (std::uint8_t t = 0; t < World::GetTownCount() && t < MaxTowns; ++t)
        {
            if (knownTowns & TownBit(t))
                MarkVisited(t);
        }
    }
    if ((kind & HAENDLER_KIND_KEEPS_HOME_REPUTATION) && nation < NationCount)
        reputation[nation] = FixedPoint16::FromInt(60);
}

// ---- Trading-post rights

std::uint8_t CHaendler::CheckKontorRight(std::uint32_t town, std::int32_t price) const
{
    // The first obstacle found decides the answer: 255 no such town, 3 right already held, 4 limit
    // of rights reached, 2 reputation level below 3 (fewer than 41 points), 1 too little money, 0
    // free to buy.
    if (!IsTown(town))
        return 255;
    if (HasKontorIn(town))
        return 3;
    if (CountKontorRights() >= KontorRightLimit)
        return 4;
    if (GetReputationLevelInTown(town) < 3)
        return 2;
    if (price > money)
        return 1;
    return 0;
}

bool CHaendler::BuyKontorRight(std::uint32_t town, std::int32_t price)
{
    if (!IsTown(town))
        return false;
    // A free right (the start of a game, a house set up by a nation, a founded town) needs no check.
    if (price != 0)
    {
        if (CheckKontorRight(town, price) != 0)
            return false;
        money = WrappingSub(money, price);
        // Expenses are booked as negative amounts, so the price changes its sign here.
        BookMisc(WrappingSub(0, price));
    }
    // This grants the right alone; the post itself is made elsewhere, as SetupTownHouse shows.
    SetKontorRight(town);
    return true;
}

bool CHaendler::SellKontorRight(std::uint32_t town, std::uint32_t buyer, std::int32_t price)
{
    CHaendler* other = World::GetHaendler(static_cast<std::uint16_t>(buyer));
    // All conditions are tested before any money moves, so a refused sale leaves both houses as
    // they were.
    if (!IsTown(town) || !other || buyer >= World::GetHaendlerCount() || other->money < price)
        return false;
    other->money = WrappingSub(other->money, price);
    money = WrappingAdd(money, price);
    BookMisc(price);
    World::TransferKontor(ownIndex, static_cast<std::uint8_t>(town), static_cast<std::uint16_t>(buyer));
    ClearKontorRight(town);
    // The new owner fits the businesses it took over to its nation's market two days later.
    if (CEreignis* check = CEreignisListe::Get().Add(World::GetGameTime() + 1024))
    {
        check->type = EREIGNIS_TRADER_AI_LICENCE_TRANSFER_CHECK;
        check->SetU8(0, static_cast<std::uint8_t>(buyer));
    }
    return true;
}

// ---- Letters of marque

bool CHaendler::BuyLetterOfMarque(std::uint32_t issuer, std::uint32_t target, std::int32_t price)
{
    if (issuer >= NationCount || target >= NationCount)
        return false;
    // The bound of 10 points is the one below which ReviewLettersOfMarque takes the letters away
    // again.
    if (GetReputation(issuer) < 10 || HasLetterOfMarque(issuer, target))
        return false;
    lettersOfMarque[issuer] = static_cast<std::uint8_t>(lettersOfMarque[issuer] | (1u << target));
    money = WrappingSub(money, price);
    return true;
}

void CHaendler::ReviewLettersOfMarque()
{
    if (!IsPlayerHouse())
        return;
    struct Revoked
    {
        std::uint8_t issuer, target, reason;
    };
    std::vector<Revoked> revoked;
    for (std::uint32_t n = 0; n < NationCount; ++n)
    {
        if (lettersOfMarque[n] == 0)
            continue;
        const bool lost = GetReputation(n) < 10;
        for (std::uint32_t t = 0; t < NationCount; ++t)
        {
            // A letter stays only while the issuer is well disposed and still at war with the
            // target. Reputation below 10 costs all letters of that issuer with reason 0; peace
            // costs the single letter with reason 127.
            if (!HasLetterOfMarque(n, t) || (!lost && NationsAtWar(n, t)))
                continue;
            lettersOfMarque[n] = static_cast<std::uint8_t>(lettersOfMarque[n] & ~(1u << t));
            revoked.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(t),
                               static_cast<std::uint8_t>(lost ? 0 : 127)});
        }
    }
    // The house learns of each revoked letter in its log book, the last one first, with a colonial town of
    // the issuing nation as the place of the news.
    std::uint8_t town = 0;
    // Letters of one issuer stand side by side in the list, so remembering the issuer limits the
    // search to one for each nation.
    std::uint8_t townIssuer = 255;
    for (auto it = revoked.rbegin(); it != revoked.rend(); ++it)
    {
        if (it->issuer != townIssuer)
        {
            townIssuer = it->issuer;
            town = 0;
            // The search runs from the last town down to 1, so with five towns it tries 4, 3, 2
            // and 1. Town 0 is not tested and remains the answer when nothing fits.
            for (std::uint8_t t = World::GetTownCount(); t-- > 1;)
            {
                const CStadt* stadt = World::GetStadt(t);
                if (stadt && (stadt->situation & STADT_SITUATION_COLONIAL) && stadt->nation == it->issuer)
                {
                    town = t;
                    break;
                }
            }
        }
        CNachricht note;
        note.type = 13;
        note.senderKind = 3;
        note.senderA = it->issuer;
        note.parameters[0] = it->reason;
        note.parameters[1] = it->target;
        note.parameters[2] = town;
        note.parameters[3] = GetRank();
        note.parameters[4] = firstName;
        note.parameters[5] = familyName;
        CNachrichtenListe::Get().Add(ownIndex, note);
    }
}

// ---- Reputation

void CHaendler::ClampReputation(std::uint32_t nation)
{
    // Values stay between 0 and 60. The home rule comes last so that it overrides the lower limit:
    // a player at 22 points who loses 5 at home ends at 21, not 17.
    std::int32_t v = reputation[nation].Raw();
    if (v > MaxReputation)
        v = MaxReputation;
    if (v < 0)
        v = 0;
    if (IsPlayerHouse() && nation == homeNation && v <= PlayerHomeFloor)
        v = PlayerHomeRaised;
    reputation[nation] = FixedPoint16::FromRaw(v);
}

void CHaendler::ChangeReputation(std::uint32_t nation, std::int32_t delta)
{
    // The change is a raw 16.16 amount and the nation is used as an index without a test, so
    // callers must pass one below NationCount.
    reputation[nation] = FixedPoint16::FromRaw(reputation[nation].Raw() + delta);
    ClampReputation(nation);
}

// Extreme standings fade towards the band from 31 to 40, where nothing moves. A day takes away
// about a tenth of a point above it and gives back about a twentieth below it, so falling from 60
// to 40 takes some 200 days.
void CHaendler::DriftReputation()
{
    for (std::uint32_t n = 0; n < NationCount; ++n)
    {
        const std::int32_t v = reputation[n].Raw();
        if (v > 40 * TraderOne)
            ChangeReputation(n, -6553);
        else if (v < 31 * TraderOne)
            ChangeReputation(n, 3277);
    }
}

bool CHaendler::HasLetterAgainstFromOther(std::uint32_t target, std::uint32_t nation) const
{
    for (std::uint32_t m = 0; m < NationCount; ++m)
    {
        // Such a letter excuses the attack in the eyes of this nation, provided it is not itself
        // at war with the issuer.
        if (m != nation && HasLetterOfMarque(m, target) && !NationsAtWar(m, nation))
            return true;
    }
    return false;
}

void CHaendler::UpdateReputationAfterAttack(std::uint8_t victimKind, std::uint8_t victimNation, std::uint8_t shipType,
                                            std::uint8_t attackKind)
{
    // Attacks on a cannon tower neither count nor cost any reputation.
    if (shipType == SCHIFF_KANONENTURM)
        return;
    if (attackKind == 0)
        ++attacksOnKind0;
    else if (attackKind == 2)
        ++attacksOnKind2;
    else
        ++attacksOnOthers;
    if (victimKind == CONVOY_BUCCANEER)
        ++attacksOnBuccaneers;
    // The counters above include attacks of kind 1 and those on flags outside the nations, but
    // neither changes any standing.
    if (attackKind == 1 || victimNation >= NationCount)
        return;
    for (std::uint32_t n = 0; n < NationCount; ++n)
    {
        // The victim's nation takes off 5 points. A nation at war with it adds 1 if it gave this
        // house a letter against it, and otherwise does not care. The rest take off 2.5 unless
        // another nation's letter excuses the attack.
        if (n == victimNation)
            ChangeReputation(n, -5 * TraderOne);
        else if (NationsAtWar(n, victimNation))
        {
            if (HasLetterOfMarque(n, victimNation))
                ChangeReputation(n, TraderOne);
        }
        else if (!HasLetterAgainstFromOther(victimNation, n))
            ChangeReputation(n, -5 * TraderOne / 2);
    }
}

void CHaendler::UpdateReputationAfterVictory(std::uint8_t defeatedKind, std::uint8_t nation)
{
    for (std::uint32_t n = 0; n < NationCount; ++n)
    {
        // Beating pirates pleases every nation, by 1 point or by 2 for a unique pirate, while a
        // beaten buccaneer counts only with the enemies of its flag. Any other convoy ends the
        // method without a change.
        switch (defeatedKind)
        {
        case CONVOY_PIRATE:
        case CONVOY_PLAYER_PIRATE:
            ChangeReputation(n, TraderOne);
            break;
        case CONVOY_UNIQUE_PIRATE:
            ChangeReputation(n, 2 * TraderOne);
            break;
        case CONVOY_BUCCANEER:
            // Every nation is at war with a flag of 4 or above.
            if (NationsAtWar(n, nation))
                ChangeReputation(n, 2 * TraderOne);
            break;
        default:
            return;
        }
    }
}

void CHaendler::UpdateReputationAfterTownAttack(std::uint8_t nation, std::uint32_t town)
{
    const CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    // When the town record names this house, its home nation does not hold the attack against it,
    // except where that nation was itself the one attacked.
    const bool occupier = stadt && stadt->spareByte == ownIndex;
    for (std::uint32_t n = 0; n < NationCount; ++n)
    {
        if (n == nation)
        {
            ChangeReputation(n, -10 * TraderOne);
            continue;
        }
        if (occupier && n == homeNation)
            continue;
        // The pattern is that of an attack at sea with larger amounts: 10 points lost with the
        // victim, 5 gained with an enemy whose letter the house holds, 5 lost with the others.
        if (NationsAtWar(n, nation))
        {
            if (HasLetterOfMarque(n, nation))
                ChangeReputation(n, 5 * TraderOne);
        }
        else if (!HasLetterAgainstFromOther(nation, n))
            ChangeReputation(n, -5 * TraderOne);
    }
}

// ---- Ships

namespace
{
// Takes a ship out of a chain linked through one of its fields; false when the chain does not hold it.
template <class Next> bool UnlinkShip(std::uint16_t& head, std::uint16_t ship, Next next)
{
    std::uint32_t guard = 0;
    // The pointer stands on the field that leads to the ship, whether that is the head or a
    // predecessor's link, so removing the first ship needs no case of its own. A ship can stand in
    // a place chain and an owner chain at once, hence the choice of field.
    for (std::uint16_t* link = &head; CSchiff* s = World::GetSchiff(*link); link = &next(*s))
    {
        if (*link == ship)
        {
            *link = next(*s);
            // The link is cleared only after the predecessor has taken it over; otherwise the rest
            // of the chain would be lost.
            next(*s) = 65535;
            return true;
        }
        if (++guard > World::GetSchiffTableSize())
            break;
    }
    return false;
}

std::uint16_t& NextInPlace(CSchiff& s)
{
    return s.next;
}

std::uint16_t& NextOfOwner(CSchiff& s)
{
    return s.nextOfOwner;
}
} // namespace

bool CHaendler::BuyShip(std::uint32_t town, std::uint16_t ship, std::int32_t price)
{
    CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    CSchiff* schiff = World::GetSchiff(ship);
    if (!stadt || !schiff || money < price)
        return false;
    // Shipyard and harbour chains share the field next, so the ship must leave the one before it
    // enters the other. Nothing has been changed yet if the shipyard does not have it.
    if (!UnlinkShip(stadt->firstShipyardShip, ship, NextInPlace))
        return false;
    schiff->next = stadt->firstShip;
    stadt->firstShip = ship;
    schiff->nextOfOwner = firstShip;
    firstShip = ship;
    schiff->owner = static_cast<std::uint8_t>(ownIndex);
    schiff->convoy = 65535;
    money = WrappingSub(money, price);
    BookShipTrade(WrappingSub(0, price));
    // Buying earns rank points by type, up to the limit that AddShipPoints keeps.
    if (schiff->type < ShipRankPoints.size())
        AddShipPoints(ShipRankPoints[schiff->type]);
    return true;
}

bool CHaendler::SellShip(std::uint32_t town, std::uint16_t ship, std::int32_t price)
{
    CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    CSchiff* schiff = World::GetSchiff(ship);
    if (!stadt || !schiff || schiff->town != town)
        return false;
    if (CKonvoi* konvoi = World::GetKonvoi(schiff->convoy))
    {
        konvoi->RemoveSchiff(ship);
        // The ship's convoy index is read again: if it still names a convoy, the removal was
        // refused and the sale ends before any chain or money is touched.
        if (World::GetKonvoi(schiff->convoy))
            return false; // the convoy did not let it go
    }

    // Both chains are searched; a ship in neither is not this house's to sell here.
    const bool fromOwner = UnlinkShip(firstShip, ship, NextOfOwner);
    // Both searches must run, so their results are kept apart; joined by a short-circuiting test,
    // the second chain could keep a ship that was sold.
    const bool fromHarbour = UnlinkShip(stadt->firstShip, ship, NextInPlace);
    if (!fromOwner && !fromHarbour)
        return false;
    schiff->owner = 255;
    money = WrappingAdd(money, price);
    BookShipTrade(price);

    // The shipyard takes the ship only if it offers none of that type yet. Otherwise the ship goes
    // to World::DetachSchiff, so that sales do not pile up equal offers.
    bool typeOffered = false;
    std::uint32_t guard = 0;
    for (std::uint16_t s = stadt->firstShipyardShip; const CSchiff* offered = World::GetSchiff(s); s = offered->next)
    {
        if (offered->type == schiff->type)
        {
            typeOffered = true;
            break;
        }
        if (++guard > World::GetSchiffTableSize())
            break;
    }
    if (typeOffered)
        World::DetachSchiff(ship);
    else
    {
        schiff->next = stadt->firstShipyardShip;
        stadt->firstShipyardShip = ship;
    }
    return true;
}

// Changes nothing by itself: the sale travels as a command with the house, ship, town and price in
// its four arguments.
void CHaendler::IssueSellShip(std::uint32_t town, std::uint16_t ship, std::int32_t price) const
{
    CommandRecord record;
    record.Reset();
    record.type = CmdSellShip;
    record.a1 = ownIndex;
    record.a2 = ship;
    record.a3 = town;
    record.a4 = static_cast<std::uint32_t>(price);
    GetNetGame().EnqueueCommand(record);
}

// ---- Money

void CHaendler::EarnFromSale(std::uint32_t town, std::uint32_t ware, std::int32_t amount, std::int32_t quantity,
                             bool flag)
{
    if (!IsTown(town) || ware >= 20 || quantity <= 0)
        return;
    // The amount is already the price of the whole sale; the quantity only has to be above 0. The
    // flag chooses the pair of counters in which the sale is booked.
    money = WrappingAdd(money, amount);
    if (flag)
        BookTradeB(amount);
    else
        BookWeaponTrade(amount);
}

void CHaendler::PayForPurchase(std::uint32_t town, std::uint32_t ware, std::int32_t amount, std::int32_t quantity,
                               bool flag)
{
    if (!IsTown(town) || ware >= 20 || quantity <= 0)
        return;
    // The house can go into debt here, since the money is not tested; a purchase must be checked
    // before this call.
    money = WrappingSub(money, amount);
    if (flag)
        BookTradeB(WrappingSub(0, amount));
    else
        BookWeaponTrade(WrappingSub(0, amount));
}

void CHaendler::PayRepair(std::int32_t amount)
{
    money = WrappingSub(money, amount);
    BookShipTrade(WrappingSub(0, amount));
}

void CHaendler::AddPlunder(std::int32_t amount)
{
    money = WrappingAdd(money, amount);
    BookPlunder(amount);
}

void CHaendler::CreateStatistics()
{
    if (!statistics)
        statistics = std::make_unique<CHaendlerStatistik>();
}

void CHaendler::Book(int counter, std::int32_t amount)
{
    // Without a statistics block all booking is silently left out, so callers need not ask for
    // one.
    if (statistics)
    {
        std::int32_t& booked = statistics->CounterAt(counter);
        booked = WrappingAdd(booked, amount);
    }
}

void CHaendler::BookWeaponTrade(std::int32_t amount)
{
    if (!statistics)
        return;
    // The sign chooses the counter and is then dropped: -500 adds 500 to the expenses, so both
    // counters grow upwards.
    if (amount < 0)
        Book(CHaendlerStatistik::TradeAExpense, WrappingSub(0, amount));
    else
        Book(CHaendlerStatistik::TradeAIncome, amount);
}

void CHaendler::BookTradeB(std::int32_t amount)
{
    if (!statistics)
        return;
    if (amount < 0)
        Book(CHaendlerStatistik::TradeBExpense, WrappingSub(0, amount));
    else
        Book(CHaendlerStatistik::TradeBIncome, amount);
}

void CHaendler::BookMisc(std::int32_t amount)
{
    // Unlike the two trade pairs, this and the other single counters take signed amounts, so
    // income and expense offset each other.
    Book(CHaendlerStatistik::MiscBooking, amount);
}

void CHaendler::BookShipTrade(std::int32_t amount)
{
    Book(CHaendlerStatistik::ShipBooking, amount);
}

void CHaendler::BookPlunder(std::int32_t amount)
{
    Book(CHaendlerStatistik::PlunderBooking, amount);
}

void CHaendler::BookReward(std::int32_t amount)
{
    Book(CHaendlerStatistik::RewardBooking, amount);
}

void CHaendler::BookBuilding(std::int32_t amount)
{
    Book(CHaendlerStatistik::BuildingBooking, amount);
}

void CHaendler::BookKontor(std::int32_t amount)
{
    Book(CHaendlerStatistik::KontorBooking, amount);
}

void CHaendler::BookGambling(std::int32_t amount)
{
    Book(CHaendlerStatistik::GamblingBooking, amount);
}

void CHaendler::ResetStatistics()
{
    if (statistics)
        statistics->Reset(statistics->slotByte);
}

// ---- Sailors

std::uint16_t CHaendler::GetHireableSailors(std::uint32_t town, std::uint16_t wanted) const
{
    // A house without statistics has no pools and gets what it asks for up to 255, and 250 for
    // anything higher.
    if (!statistics)
        return wanted < 256 ? wanted : 250;
    if (!IsTown(town))
        return 0;
    const std::uint32_t level = GetReputationLevelInTown(town);
    // Each reputation level opens a fifth of the wish, within the town's pool: level 3 and a wish
    // of 50 give 30, and level 0 gives nobody.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(level * wanted / 5, statistics->sailorPool[town]));
}

void CHaendler::ConsumeSailorPool(std::uint32_t town, std::uint16_t hired, std::uint16_t wanted)
{
    if (!statistics || !IsTown(town))
        return;
    // What remains is counted from the number offered, not from the whole pool: with 100 in the
    // pool, level 3, a wish of 50 and 20 hired, 30 were offered and 10 stay.
    std::uint32_t pool = std::min<std::uint32_t>(statistics->sailorPool[town], GetHireableSailors(town, wanted));
    pool = hired >= pool ? 0 : pool - hired;
    statistics->sailorPool[town] = static_cast<std::uint8_t>(pool);
}

void CHaendler::RefillSailorPools()
{
    for (std::uint8_t t = 0; t < World::GetTownCount() && t < MaxTowns; ++t)
    {
        // The statistics block is used without a test here, so callers must make sure it exists,
        // as DailyUpdate does.
        std::uint8_t& pool = statistics->sailorPool[t];
        const CStadt* stadt = World::GetStadt(t);
        if (pool >= 245 || !stadt)
            continue;
        const std::uint32_t s = stadt->sailors;
        if (pool > s)
        {
            pool = 250;
            continue;
        }
        // Better mood and more people bring more sailors: mood 5 and a population of 1000 give 15
        // x 1000 / 500 = 30 a day. A step above the town's own sailors is replaced by half of them
        // plus 5.
        std::uint32_t inc = (stadt->moodLevel + 10u) * stadt->population / 500u;
        if (inc > s)
            inc = s / 2 + 5;
        pool = static_cast<std::uint8_t>(std::min<std::uint32_t>(pool + inc, 250));
    }
}

// ---- The day

void CHaendler::DailyUpdate(std::uint32_t day)
{
    day %= 7;
    const std::int32_t wages = GetDailyWages();
    // The balance is worked out before the weekly step and stored after it, so money that anything
    // in between added or took would be overwritten.
    const std::int32_t moneyAfterWages = IsPlayerHouse() ? money : money - wages;

    // The posts take their weekly step on weekday 0; on the other six days the statistics only
    // project the week.
    if (day == 0)
        WeeklyKontorStep();
    else if (statistics)
        statistics->WeeklyProjection(day);

    DriftReputation();
    // Any bit in the four issuers' bytes means that the house holds a letter, which spares the
    // review for houses without one.
    if (lettersOfMarque[0] | lettersOfMarque[1] | lettersOfMarque[2] | lettersOfMarque[3])
        ReviewLettersOfMarque();

    // Computer houses pay their sailors and captains from the money; player houses fill the sailor pools.
    money = moneyAfterWages;
    if (IsPlayerHouse() && statistics)
        RefillSailorPools();

    for (std::uint8_t t = 0; t < World::GetTownCount() && t < MaxTowns; ++t)
    {
        // The count stops at 20, which therefore means 20 days or more.
        if (daysSinceVisit[t] < 20)
            ++daysSinceVisit[t];
    }

    // Must come after the wages and before the statistics and the bankruptcy aid, so that these
    // see the worth of the day just closed.
    RecalculateAssets();
    if (statistics)
    {
        statistics->CounterAt(CHaendlerStatistik::Assets) = assets;
        for (std::uint32_t n = 0; n < NationCount; ++n)
        {
            auto& history = statistics->reputationHistory[n];
            // Values move from the back, so none is overwritten before it has been passed on;
            // entry 0 is today and entry 3 three days ago.
            for (int i = 3; i > 0; --i)
                history[i] = history[i - 1];
            history[0] = reputation[n];
        }
        TakeSnapshot();
    }
    World::GiveBankruptcyAid(static_cast<std::uint8_t>(ownIndex));
    // HasVisited therefore speaks only of the time since the last daily update.
    visitedTowns = 0;
    // The crew of the house's first convoy eats, drinks and grumbles.
    if (IsPlayerHouse())
    {
        if (CKonvoi* first = World::GetLiveKonvoi(firstKonvoi))
            first->DailyProvisions();
    }
}

template <class Step> void CHaendler::ForEachKontor(Step step) const
{
    const std::uint16_t size = World::GetKontorTableSize();
    std::uint32_t guard = 0;
    // The link to the next post is read after the step has run, so a step must not remove the post
    // it is given. The index test comes first and makes the lookup valid.
    for (std::uint16_t k = firstKontor; k < size && guard++ < size; k = World::GetKontorByIndex(k)->nextOfTrader)
        step(*World::GetKontorByIndex(k));
}

void CHaendler::WeeklyKontorStep()
{
    ForEachKontor([](CKontor& post) { post.WeeklyStep(); });
}

std::int32_t CHaendler::GetDailyWages() const
{
    // Three a sailor, and each convoy's captain his own wage.
    std::int32_t wages = 0;
    std::uint32_t guard = 0;
    for (std::uint16_t k = firstKonvoi; const CKonvoi* konvoi = World::GetKonvoi(k); k = konvoi->nextOfOwner)
    {
        // Only crews in convoys are paid; a crew of 40 costs 120 a day before its captain's wage.
        wages += konvoi->crew * 3;
        if (const CCaptain* captain = World::GetCaptain(konvoi->captain))
            wages += static_cast<std::int32_t>(captain->GetWage());
        if (++guard > World::GetKonvoiTableSize())
            break;
    }
    return wages;
}

void CHaendler::RecalculateAssets()
{
    // The cash is handed over as an argument, so AssetsWith can also value the house with another
    // balance.
    assets = AssetsWith(money);
}

namespace
{
// What a building of each type adds to its house's worth.
constexpr std::int32_t BuildingValue[24] = {7600, 16400, 11000, 7600, 11000, 21600, 11000, 7600,
                                            8600, 7600,  7600,  7600, 7600,  7600,  7600,  8400,
                                            8400, 8400,  8400,  8400, 8400,  8400,  0,     14400};

// An amount at a 16.16 price. A hold of wine is worth far more than the 32767 that a 16.16 product holds, so the
// products are taken in 32.32.
FixedPoint32 Worth(std::int64_t priceRaw, std::int32_t amount)
{
    // The shift turns a 16.16 price into 32.32, and the 64-bit parameter gives it room: a price of
    // 1.5, raw 98304, times 4 is worth exactly 6.
    return FixedPoint32::MulInt(FixedPoint32::FromRaw(priceRaw << 16), amount);
}
} // namespace

std::int32_t CHaendler::AssetsWith(std::int32_t cash) const
{
    // Goods count at their average purchase prices, the posts' weapons at their rounded averages.
    FixedPoint32 sum;
    ForEachKontor(
        [&](const CKontor& post)
        {
            for (int w = 0; w < CLagerbestand::WareCount; ++w)
                sum = sum + Worth(post.avgPrice[w].Raw(), post.stock.amount[w]);
            for (std::uint32_t k = 0; k < CLagerbestand::WeaponCount; ++k)
                sum = sum + Worth(post.GetWeaponValue(k).Raw(), post.stock.weaponAmount[k]);
            CStadt* stadt = post.GetStadt();
            if (!stadt)
                return;
            // The post's three building chains run through the town's building list by index and
            // end at an index outside it.
            for (std::uint16_t head : {post.firstBusiness, post.firstHouse, post.firstOffice})
            {
                std::size_t steps = 0;
                for (std::uint16_t e = head; e < stadt->buildings.size() && steps++ < stadt->buildings.size();
                     e = stadt->buildings[e].next)
                {
                    const std::uint8_t type = stadt->buildings[e].type;
                    // Types beyond the table add nothing, and type 22 stands in it with 0.
                    if (type < std::size(BuildingValue))
                        sum = sum + FixedPoint32::FromInt(BuildingValue[type]);
                }
            }
        });
    std::uint32_t guard = 0;
    for (std::uint16_t k = firstKonvoi; const CKonvoi* konvoi = World::GetKonvoi(k); k = konvoi->nextOfOwner)
    {
        for (std::uint32_t w = 0; w < CKonvoi::WareCount; ++w)
        {
            // The price starts at 0, so a ware for which the call sets none adds nothing.
            std::uint32_t price = 0;
            konvoi->GetCargoPrice(w, price);
            sum = sum + Worth(price, konvoi->cargo[w]);
        }
        std::int64_t pieces = 0;
        // The last weapon slot is left out because its unit value belongs to the crew, which is
        // added below. Unit values lose their fraction before multiplying: 10 pieces at 2.5 count
        // 20.
        for (std::uint32_t kind = 0; kind + 1 < CKonvoi::WeaponCount; ++kind)
            pieces +=
                static_cast<std::int64_t>(konvoi->GetWeaponCount(kind)) * (konvoi->GetWeaponUnitValue(kind) >> 16);
        pieces +=
            static_cast<std::int64_t>(konvoi->crew) * (konvoi->GetWeaponUnitValue(CKonvoi::WeaponCount - 1) >> 16);
        sum = sum + FixedPoint32::FromRaw(static_cast<std::int64_t>(static_cast<std::uint64_t>(pieces) << 32));
        if (++guard > World::GetKonvoiTableSize())
            break;
    }
    guard = 0;
    for (std::uint16_t s = firstShip; const CSchiff* schiff = World::GetSchiff(s); s = schiff->nextOfOwner)
    {
        if (schiff->type < ShipValueThousands.size())
            sum = sum + FixedPoint32::FromInt(static_cast<std::int32_t>(ShipValueThousands[schiff->type]) * 1000);
        if (++guard > World::GetSchiffTableSize())
            break;
    }
    // Loans still to be paid off: owed to this house, or owed by it.
    const CEreignisListe& queue = CEreignisListe::Get();
    guard = 0;
    for (std::uint16_t e = queue.GetHead(); const CEreignis* entry = queue.GetEntry(e); e = entry->next)
    {
        if (entry->type == EREIGNIS_LOAN_PAYOFF)
        {
            const auto amount = static_cast<std::int32_t>(entry->GetU32(4));
            // Byte 12 names the lender, whose worth rises by the open amount, and byte 11 the
            // borrower, whose worth falls by it.
            if (entry->GetU8(12) == ownIndex)
                sum = sum + FixedPoint32::FromInt(amount);
            if (entry->GetU8(11) == ownIndex)
                sum = sum - FixedPoint32::FromInt(amount);
        }
        if (++guard > queue.GetPoolSize())
            break;
    }
    // Only the whole part of the sum joins the cash, in unsigned arithmetic so that an overflow
    // wraps alike on every machine.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cash) + static_cast<std::uint32_t>(sum.ToInt()));
}

void CHaendler::RebuildConvoyList()
{
    if (!statistics)
        return;
    // Unused entries read as no convoy. The list follows the owner chain, and convoys that no
    // longer fit are left out; the same bound ends a looping chain.
    statistics->convoyList.fill(65535);
    std::size_t i = 0;
    for (std::uint16_t k = firstKonvoi; const CKonvoi* konvoi = World::GetKonvoi(k); k = konvoi->nextOfOwner)
    {
        if (i >= statistics->convoyList.size())
            break;
        statistics->convoyList[i++] = k;
    }
}

// ---- Parts that come with later work

void CHaendler::FormatDisplayName(std::u16string& out) const
{
    const CNamensregister& names = CNamensregister::Get();
    std::u16string first;
    // Only a computer house without the bit of value 4 in its kind is named after a town, looked
    // up by its own index; the others carry the name of a person.
    if (!IsPlayerHouse() && (kind & 4) == 0)
    {
        names.GetName(5, ownIndex, first);
        out = NTextTable::Format(NTextIds::HouseOfTown, first);
        return;
    }
    std::u16string family;
    names.GetName(0, firstName, first);
    names.GetName(1, familyName, family);
    out = NTextTable::Format(NTextIds::HouseOfPerson, first, family);
}

void CHaendler::TakeFromKontor(std::uint32_t ware, std::uint32_t town, std::int32_t& amount)
{
    if (ware >= 20 || amount <= 0)
        return;
    // The post gives whole units; less than one unit in store gives nothing.
    const std::uint16_t posts = World::GetKontorTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t k = firstKontor; k < posts && steps++ < posts; k = World::GetKontorByIndex(k)->nextOfTrader)
    {
        CKontor& post = *World::GetKontorByIndex(k);
        if (post.town != town)
            continue;
        std::int32_t& held = post.stock.amount[ware];
        // A store with enough goods gives the exact amount, not whole units: 2500 held and 1200
        // wanted leave 1300.
        if (held >= 1000 && held >= amount)
        {
            held -= amount;
            amount = 0;
            return;
        }
        if (held >= 1000)
        {
            // A store with too little gives whole thousands: 2500 held and 4000 wanted give 2000,
            // leave 500 in store and 2000 still to find.
            amount -= held / 1000 * 1000;
            held %= 1000;
        }
        // Only the house's first post in the town is asked; what is still missing comes from the
        // convoys.
        break;
    }
    steps = 0;
    const std::uint16_t convoys = World::GetKonvoiTableSize();
    for (std::uint16_t k = firstKonvoi; k < convoys && steps++ < convoys && amount > 0;
         k = World::GetKonvoi(k)->nextOfOwner)
    {
        CKonvoi& c = *World::GetKonvoi(k);
        // Only convoys waiting in this town with at least one unit of the ware give, so cargo at
        // sea is never touched. On return the amount holds what could not be found.
        if (c.town != town || c.state != WARTEND || c.cargo[ware] < 1000)
            continue;
        const std::int32_t taken = std::min(c.cargo[ware], amount);
        c.RemoveCargo(ware, taken);
        c.RecalcCapacity();
        amount -= taken;
    }
}

namespace
{
// The two cannon rules of the computer's houses; every draw comes from the world generator.
void CannonsByShare(CSchiff& ship)
{
    const std::uint32_t ports = CSchiff::TypeValues(ship.type).gunPorts;
    // Arms 70 to 100 percent of the gun ports: a ship with 20 ports gets 14 to 20 cannons.
    ship.cannons = static_cast<std::uint8_t>(ports * (SimRandom::GetWorld().Next() % 31 + 70) / 100);
}

void CannonsByHalf(CSchiff& ship)
{
    const std::uint32_t half = CSchiff::TypeValues(ship.type).gunPorts / 2u;
    // The draw is made even for a ship without ports, so the world generator moves on by one step
    // whatever the type. With 20 ports the result is 10 to 19.
    const std::uint32_t r = SimRandom::GetWorld().Next();
    ship.cannons = static_cast<std::uint8_t>(half + (half > 0 ? r % half : 0));
}

// A ship of the house lying in the town, armed and manned; its crew.
std::uint16_t MakeHouseShip(std::uint8_t town, std::uint8_t owner, std::uint8_t type, void (*arm)(CSchiff&),
                            std::int32_t& crew)
{
    const std::uint16_t index = World::AddSchiff(town, owner, type);
    CSchiff& ship = *World::GetSchiff(index);
    // The arming rule draws from the world generator, so its place after the creation of the ship
    // is part of the result that all machines must share.
    arm(ship);
    ship.RollRandomAttribute();
    // This is the crew of the new ship alone, not a running total.
    crew = ship.crew;
    return index;
}

std::uint16_t FoundHouseConvoy(std::uint8_t town, std::uint8_t owner, std::uint16_t ship)
{
    const CStadt& stadt = *World::GetStadt(town);
    return World::AddKonvoi(static_cast<std::int16_t>(stadt.WholeX()), static_cast<std::int16_t>(stadt.WholeY()),
                            town, owner, ship, CONVOY_AI_TRADER);
}

void ScheduleHouseConvoy(std::uint8_t town, std::uint16_t convoy)
{
    // The town number in the delay spreads the convoys over different ticks: town 5 wakes its
    // convoy after 15 ticks, town 6 after 16.
    if (CEreignis* wake = CEreignisListe::Get().Add(World::GetGameTime() + town + 10))
    {
        wake->type = EREIGNIS_AKTIVIERE_KONVOI;
        wake->SetU16(0, convoy);
        wake->SetU8(2, 0);
    }
}

// The town house's fleet follows the seed through single-precision products, so every machine must compute them
// alike: no contraction, no fast-math, and float, not double.
std::uint32_t NextTownHouseValue(std::uint32_t v)
{
    // The factor is given by its bit pattern so that no reading of a decimal number can round it
    // differently.
    const float factor = std::bit_cast<float>(std::uint32_t{0x3A03E8DD});
    // The next number is the bit pattern of the product, not its value; SetupTownHouse takes its
    // lowest three bits as a ship type.
    return std::bit_cast<std::uint32_t>(static_cast<float>(v) * factor);
}
} // namespace

void CHaendler::SetupComputerHouse(std::uint8_t town, std::uint8_t nation, std::uint32_t seed)
{
    homeNation = nation;
    startTown = town;
    money = 10000000;
    kind = HAENDLER_KIND_NATION_HOUSE;
    // Without the town the house keeps its money and kind but gets no fleet, no known towns and no
    // name.
    if (World::GetStadt(town) == nullptr)
        return;
    const auto self = static_cast<std::uint8_t>(ownIndex);
    SimRandom& random = SimRandom::GetWorld();
    std::int32_t crew = 0;
    // Types 1 to 4 are equally likely. The type is drawn before the cannons, and that order must
    // stay for all machines to get the same fleet.
    std::uint16_t ship = MakeHouseShip(town, self, static_cast<std::uint8_t>((random.Next() & 3) + 1),
                                       CannonsByShare, crew);
    const std::uint16_t convoy = FoundHouseConvoy(town, self, ship);
    World::GetKonvoi(convoy)->AddWeapons(0, crew);
    World::GetKonvoi(convoy)->AddCaptain(65535);
    // Adds none, one or two ships, so the convoy starts with one to three.
    const std::uint32_t more = random.Next() % 3;
    for (std::uint32_t i = 0; i < more; ++i)
    {
        ship = MakeHouseShip(town, self, static_cast<std::uint8_t>((random.Next() & 3) + 1), CannonsByHalf, crew);
        CKonvoi& c = *World::GetKonvoi(convoy);
        c.AddSchiff(ship);
        c.AddWeapons(0, crew);
    }
    CKonvoi& c = *World::GetKonvoi(convoy);
    c.RecalcCapacity();
    c.EquipShot();
    ScheduleHouseConvoy(town, convoy);
    // Init draws from a generator of its own made from the seed, so the world's draws are the same
    // whichever towns become known.
    Init(nation, town, seed);
    CNamensregister::Get().PickPersonName(firstName, familyName, seed, nation);
}

void CHaendler::SetupTownHouse(std::uint8_t town, std::uint32_t seed)
{
    homeNation = 255;
    startTown = town;
    money = 10000000;
    kind = HAENDLER_KIND_TOWN_HOUSE;
    CStadt* stadt = World::GetStadt(town);
    if (stadt == nullptr)
        return;
    // In a new game the town house's index is its town's; the house's own index is the one that owns.
    const auto self = static_cast<std::uint8_t>(ownIndex);
    // A price of 0 skips the checks, which a house without any reputation yet could not pass.
    BuyKontorRight(town, 0);
    // A post is added directly only when the town does not accept the office building.
    if (!stadt->AddBusiness(self, CKontor::OfficeType))
        World::AddKontor(ownIndex, town);

    std::int32_t crew = 0;
    // The type changes only every 65536 ticks, which are 128 days: tick 293401600 in town 0 gives
    // 4476, whose low two bits are type 0.
    const auto firstType = static_cast<std::uint8_t>(((World::GetGameTime() + town) >> 16) & 3);
    std::uint16_t ship = MakeHouseShip(town, self, firstType, CannonsByHalf, crew);
    // The first ship sets what the others may cost: a capacity factor of 30 leaves 70 x 2000 =
    // 140000.
    std::int32_t budget = (100 - std::int32_t{CSchiff::TypeValues(firstType).capacityFactor}) * 2000;
    const std::uint16_t convoy = FoundHouseConvoy(town, self, ship);
    World::GetKonvoi(convoy)->AddWeapons(0, crew);

    std::uint32_t v = seed;
    // The budget is tested only before a ship is made, so the last one may exceed it: 140000 less
    // a factor of 40 leaves 60000, and one more ship of any size still follows.
    for (int i = 0; i < 3 && budget > 0; ++i)
    {
        v = NextTownHouseValue(v);
        auto type = static_cast<std::uint8_t>(v & 7);
        // Three bits give 0 to 7; types 5 and 7 are replaced, so these houses get neither from the
        // draw itself.
        if (type == 5)
            type = SCHIFF_BARKE;
        else if (type == 7)
            type = SCHIFF_FLEUTE;
        ship = MakeHouseShip(town, self, type, CannonsByShare, crew);
        budget -= std::int32_t{CSchiff::TypeValues(type).capacityFactor} * 2000;
        CKonvoi& c = *World::GetKonvoi(convoy);
        c.AddSchiff(ship);
        c.AddWeapons(0, crew);
    }
    CKonvoi& c = *World::GetKonvoi(convoy);
    c.AddCaptain(65535);
    c.EquipShot();
    ScheduleHouseConvoy(town, convoy);
    // The house keeps 255 as its home nation, but its reputation, known towns and name follow the
    // nation that holds the town.
    const std::uint8_t nation = World::GetStadt(town)->nation;
    Init(nation, town, seed);
    CNamensregister::Get().PickPersonName(firstName, familyName, seed, nation);
}

std::int32_t CHaendler::GetSettlerBonus(std::uint32_t town, std::uint32_t settlers) const
{
    const CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    // Computer houses and towns with a mood of 3 or less earn nothing.
    if (!IsPlayerHouse() || !stadt || stadt->moodLevel <= 3)
        return 0;
    const std::uint32_t room = stadt->GetPopulationRoom();
    // Only settlers who find room count: mood 5, 20 settlers and room for 12 give 5 x 12 x 10 =
    // 600.
    return static_cast<std::int32_t>(stadt->moodLevel * std::min(settlers, room) * 10);
}

void CHaendler::AddSettlerBonus(std::uint32_t town, std::uint32_t settlers)
{
    const std::int32_t bonus = GetSettlerBonus(town, settlers);
    money = WrappingAdd(money, bonus);
    Book(CHaendlerStatistik::SettlerBooking, bonus);
}

void CHaendler::AdjustBusinesses()
{
    CKontor* post = World::GetKontorByIndex(firstKontor);
    const CNation* nation = World::GetNation(homeNation);
    if (post == nullptr || nation == nullptr)
        return;
    constexpr std::uint8_t BusinessKinds = 15;
    // The cuts are collected first and carried out afterwards, because removing buildings can
    // change the chain of businesses being walked.
    std::array<std::int64_t, BusinessKinds> cuts{};
    for (const CGewerbe* business = post->businesses.get(); business != nullptr; business = business->next.get())
    {
        const std::uint8_t ware = business->kind;
        if (ware >= BusinessKinds)
            continue;
        // Wares from 10 upwards count their consumption twice, so their businesses are cut back
        // later.
        const std::int64_t use = std::int64_t{nation->consumption[ware]} * (ware >= 10 ? 2 : 1);
        const std::int64_t surplus = std::int64_t{nation->production[ware]} - use;
        if (surplus <= 0)
            continue;
        const std::int64_t output = business->GetOutput(true);
        const std::int64_t buildings = (business->finishedPlaces + business->placesInConstruction) / 30;
        // An output of 0 lies below any surplus, so the product is never divided by it.
        cuts[ware] = output < surplus ? buildings - 2 : std::min(buildings * surplus / output, buildings - 2);
    }
    for (std::uint8_t ware = 0; ware < BusinessKinds; ++ware)
    {
        // A house with fewer than two buildings of a kind has a negative cut, and the loop then
        // does not run.
        for (std::int64_t i = 0; i < cuts[ware]; ++i)
            post->RemoveBusiness(ware, 255, 255);
    }
}
