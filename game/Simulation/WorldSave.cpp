// The world's part of a save game, its load, the distance matrix and the convoy chains' check and repair.
#include "World.h"

#include "Application.h"
#include "Archiver.h"
#include "BattleTableEntry.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FixedPoint32.h"
#include "HarbourListHead.h"
#include "Island.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NavData.h"
#include "PirateIsland.h"
#include "RecordGuard.h"
#include "RoutePoints.h"
#include "SeaBattle.h"
#include "SeaListHead.h"
#include "SeaWorld.h"
#include "Seamarker.h"
#include "Stadt.h"
#include "TownLanding.h"
#include "Unwetter.h"
#include "WorldState.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Goes with the section name into each CExeptInfo thrown here, so a refused image can be told by
// the section it failed in.
constexpr const char* WorldSaveSourceFile = "Simulation\\Welt";
// Written after each section by Save and demanded by ExpectClosing. A record load that takes too
// many or too few bytes therefore shows at the end of its own section, not somewhere later in the
// image.
constexpr std::uint8_t Closing = '{';
// Leads an occupied slot in the pirate island and storm tables, where 0 means an empty one. Any
// other value is refused.
constexpr std::uint8_t SlotUsed = 0x7F;
constexpr std::uint32_t FirstVersionWithoutIslands = 103;
constexpr std::uint32_t FirstVersionWithDistances = 108;
// Covers the fixed header fields. Outside the reports they add up to 55 bytes: 50 before them and
// 5 after, up to and including the flag count. That leaves 400 for the UPReports. The flag entries
// are counted apart, at 6 bytes each. Change this along with Save and ReadHeader.
constexpr std::uint32_t HeaderSize = 455;
// One per section that Save closes, from the nations to the distance matrix. The matrix's closing
// byte is written even when no matrix is.
constexpr std::uint32_t ClosingBytes = 14;
constexpr const char* DistanceFile = "data/TownDistances.ini";

[[noreturn]] void Refuse(const char* section)
{
    throw CExeptInfo(WorldSaveSourceFile, section);
}

// Reads one closing byte; anything else is the section's failure.
void ExpectClosing(CByteReader& in, const char* section)
{
    // The length is tested first, so an image that ends here is refused under this section's name
    // and not as a bare reader overrun.
    if (in.Remaining() < 1 || in.U8() != Closing)
        Refuse(section);
}

// Refuses a table of count slots when the rest of the image cannot hold count records of at least minSize bytes,
// before anything is allocated for them.
void RequireSlots(const CByteReader& in, std::size_t count, std::size_t minSize, const char* section)
{
    // A lower bound only: 500 records of at least 1 byte with 300 bytes left are refused, while a
    // table that passes can still run out during its own load.
    if (count * minSize > in.Remaining())
        Refuse(section);
}

// An element's own load, with an overrun taken as the section's failure.
template <class Read> void ReadSection(const char* section, Read&& read)
{
    ReadRecordOrThrow(WorldSaveSourceFile, section, std::forward<Read>(read));
}

// Everything a load reads, held aside until the whole image has been taken; a refused image leaves the world as
// it was.
struct SLoadedWorld
{
    // Objects that the world holds by raw pointer are kept in unique_ptr here, so a throw halfway
    // through frees them. Commit then hands them over with release.
    GameTime clock = 0;
    std::uint8_t townCount = 0;
    std::uint16_t battleCount = 0;
    std::uint16_t konvoiSize = 0, konvoiFreeHead = 0;
    std::uint16_t schiffSize = 0, schiffFreeHead = 0;
    std::uint16_t transportChain = 0;
    std::uint16_t haendlerCount = 0, haendlerCapacity = 0;
    std::uint16_t kontorSize = 0, kontorFreeHead = 0;
    std::uint16_t captainSize = 0, captainFreeHead = 0;
    std::uint16_t npcSize = 0, npcFreeHead = 0;
    std::uint8_t legacyIslands = 0;
    std::uint8_t pirateIslandCount = 0;
    std::uint16_t seamarkerSize = 0, seamarkerFreeHead = 0, seamarkerUsedChain = 0;
    std::uint16_t stormCount = 0;
    std::uint16_t autoorderSize = 0, autoorderFreeHead = 0;
    std::uint16_t kind38Chain = 0, kind5Chain = 0, kind7Chain = 0;
    std::array<CUPReport, World::UPReportCount> upReports;
    std::uint8_t upReportCount = 0;
    std::uint8_t reserveByte = 0;
    // Head first, as saved.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> flags;

    std::array<CNation, World::NationCount> nations;
    std::array<std::unique_ptr<CStadt>, World::MaxTowns> towns;
    std::vector<std::unique_ptr<CKonvoi>> konvois;
    std::vector<CSchiff> schiffe;
    std::vector<CHaendler> haendler;
    std::vector<CKontor> kontore;
    std::vector<CCaptain> captains;
    std::vector<CNPC> npcs;
    std::vector<std::unique_ptr<CPirateIsland>> pirateIslands;
    std::vector<std::unique_ptr<CSeamarker>> seamarkers;
    std::vector<std::unique_ptr<CUnwetter>> unwetter;
    std::vector<CAutoorder> autoorders;
    std::vector<std::uint16_t> distances;
    bool distancesSaved = false;
};

// Reads the fields in exactly the order Save writes them; neither side stores names or offsets, so
// a field added, dropped or moved must change in both, and HeaderSize with it.
void ReadHeader(CByteReader& in, std::uint32_t version, SLoadedWorld& l)
{
    ReadSection("Header",
                [&]
                {
                    l.clock = in.U32();
                    l.townCount = in.U8();
                    l.battleCount = in.U16();
                    l.konvoiSize = in.U16();
                    l.konvoiFreeHead = in.U16();
                    l.schiffSize = in.U16();
                    l.schiffFreeHead = in.U16();
                    l.transportChain = in.U16();
                    l.haendlerCount = in.U16();
                    l.haendlerCapacity = in.U16();
                    l.kontorSize = in.U16();
                    l.kontorFreeHead = in.U16();
                    l.captainSize = in.U16();
                    l.captainFreeHead = in.U16();
                    l.npcSize = in.U16();
                    l.npcFreeHead = in.U16();
                    // Images before version 103 carry three more bytes here: the count of the old
                    // plain islands, which ReadSections needs to read past them, and two that are
                    // skipped.
                    if (version < FirstVersionWithoutIslands)
                    {
                        l.legacyIslands = in.U8();
                        in.Skip(2);
                    }
                    l.pirateIslandCount = in.U8();
                    l.seamarkerSize = in.U16();
                    l.seamarkerFreeHead = in.U16();
                    l.seamarkerUsedChain = in.U16();
                    l.stormCount = in.U16();
                    l.autoorderSize = in.U16();
                    l.autoorderFreeHead = in.U16();
                    l.kind38Chain = in.U16();
                    l.kind5Chain = in.U16();
                    for (CUPReport& report : l.upReports)
                        report.Load(in);
                    l.upReportCount = in.U8();
                    l.reserveByte = in.U8();
                    l.kind7Chain = in.U16();
                    const std::uint8_t flagCount = in.U8();
                    // Each flag entry takes 4 + 2 bytes, so a count of 10 needs 60 bytes. They are
                    // required in one go before the first entry is stored.
                    in.Require(6 * std::size_t{flagCount});
                    for (std::uint8_t f = 0; f < flagCount; ++f)
                    {
                        const std::uint32_t bits = in.U32();
                        const std::uint16_t entity = in.U16();
                        l.flags.emplace_back(bits, entity);
                    }
                });
    // The town table has 64 slots.
    CheckSavedCount(l.townCount, World::MaxTowns, WorldSaveSourceFile,
                    "St\xE4"
                    "dte");
}

// The walks over a route go on until its chain ends, so a route that loops, leaves the table, runs into a free
// record or shares a record with another convoy's route is refused.
void CheckRouteChains(const SLoadedWorld& l)
{
    const std::size_t size = l.autoorders.size();
    std::vector<bool> taken(size, false);
    for (const auto& konvoi : l.konvois)
    {
        // A head outside the table is no route at all.
        if (konvoi->autoorder >= size)
            continue;
        // The end mark is 0xFFFF exactly. Any other index outside the table is a broken link and
        // leads to a refusal, unlike a head outside the table, which was passed over above.
        for (std::uint16_t o = konvoi->autoorder; o != 0xFFFF; o = l.autoorders[o].next)
        {
            // The bound is tested first because the other two tests index with o. Since taken is
            // kept across convoys, a route 4, 7, 4 fails on its second visit to 4, and so does a
            // second convoy whose route runs into 7. No record is visited twice, so the walk must
            // end.
            if (o >= size || taken[o] || l.autoorders[o].town == CAutoorder::FreeTown)
                Refuse("Autoordern");
            taken[o] = true;
        }
    }
}

// Takes the sections in Save's order, each followed by its closing byte. Later steps lean on
// earlier ones: the traders' load needs the town count, and the route check needs the convoys as
// well as the orders.
void ReadSections(CByteReader& in, std::uint32_t version, SLoadedWorld& l)
{
    ReadSection("Nations",
                [&]
                {
                    for (std::uint8_t n = 0; n < World::NationCount; ++n)
                    {
                        // The reset comes first, as it gives the nation its number n; the load
                        // then goes over the top of it.
                        l.nations[n].Reset(n);
                        l.nations[n].Load(in, version);
                    }
                });
    ExpectClosing(in, "Nations");

    const char* towns = "St\xE4"
                        "dte";
    for (std::uint8_t t = 0; t < l.townCount; ++t)
    {
        auto town = std::make_unique<CStadt>();
        ReadSection(towns, [&] { town->Load(in, version); });
        // The index is set after the load, so the town's place in the table decides, whatever its
        // record held. Convoys, traders and storms get theirs the same way.
        town->ownIndex = t;
        l.towns[t] = std::move(town);
    }
    ExpectClosing(in, towns);

    // Battles are not carried across a load: each saved entry is read and dropped again.
    RequireSlots(in, l.battleCount, 1, "Schlachten");
    for (std::uint16_t b = 0; b < l.battleCount; ++b)
    {
        const std::uint8_t kind = in.U8();
        if (kind == BATTLE_KIND_SEA)
        {
            // The battle is loaded in full into a local object, because its record has to be read
            // to bring the reader to the next entry. A kind of 0 is an empty slot and has no
            // record after it.
            SeaBattle battle;
            battle.Load(in, version);
        }
        else if (kind == BATTLE_KIND_TOWN_LANDING)
        {
            TownLanding landing;
            ReadSection("Schlachten", [&] { landing.Load(in, version); });
        }
        else if (kind != 0)
        {
            Refuse("Schlachten");
        }
    }
    ExpectClosing(in, "nach Schlachten");

    RequireSlots(in, l.konvoiSize, 1, "Konvois");
    for (std::uint16_t k = 0; k < l.konvoiSize; ++k)
    {
        auto konvoi = std::make_unique<CKonvoi>();
        ReadSection("Konvois", [&] { konvoi->Load(in, version); });
        konvoi->index = k;
        l.konvois.push_back(std::move(konvoi));
    }
    ExpectClosing(in, "Konvois");

    RequireSlots(in, l.schiffSize, CSchiff::SAVE_SIZE - 1, "Schiffe");
    l.schiffe = std::vector<CSchiff>(l.schiffSize);
    ReadSection("Schiffe",
                [&]
                {
                    for (CSchiff& ship : l.schiffe)
                        ship.Load(in, version);
                });
    ExpectClosing(in, "Schiffe");

    RequireSlots(in, l.haendlerCount, 1, "Haendler");
    // Only haendlerCount records are in the image; the remaining slots up to the capacity stay
    // default built. With a count of 10 and a capacity of 16, ten are read and six are spare. The
    // max keeps the loop inside the table when the saved capacity is the smaller number.
    l.haendler = std::vector<CHaendler>(std::max(l.haendlerCapacity, l.haendlerCount));
    for (std::uint16_t h = 0; h < l.haendlerCount; ++h)
    {
        ReadSection("Haendler", [&] { l.haendler[h].Load(in, version, l.townCount); });
        l.haendler[h].ownIndex = h;
    }
    ExpectClosing(in, "Haendler");

    RequireSlots(in, l.kontorSize, CKontor::FreeSaveSize, "Kontore");
    l.kontore = std::vector<CKontor>(l.kontorSize);
    ReadSection("Kontore",
                [&]
                {
                    for (CKontor& post : l.kontore)
                        post.Load(in, version);
                });
    ExpectClosing(in, "Kontore");

    RequireSlots(in, l.captainSize, CCaptain::SaveSize, "Captains");
    l.captains = std::vector<CCaptain>(l.captainSize);
    ReadSection("Captains",
                [&]
                {
                    for (CCaptain& captain : l.captains)
                        captain.Load(in, version);
                });
    ExpectClosing(in, "Captains");

    RequireSlots(in, l.npcSize, CNPC::SaveSize, "NPCs");
    l.npcs = std::vector<CNPC>(l.npcSize);
    ReadSection("NPCs",
                [&]
                {
                    for (CNPC& npc : l.npcs)
                        npc.Load(in, version);
                });
    ExpectClosing(in, "NPCs");

    if (version < FirstVersionWithoutIslands)
    {
        // The old plain islands are read over and dropped.
        CIsland island;
        ReadSection("Islands",
                    [&]
                    {
                        for (std::uint8_t i = 0; i < l.legacyIslands; ++i)
                            island.Load(in, version);
                    });
        ExpectClosing(in, "Islands");
    }

    RequireSlots(in, l.pirateIslandCount, 1, "Islands");
    ReadSection("Vendralinseln",
                [&]
                {
                    for (std::uint8_t p = 0; p < l.pirateIslandCount; ++p)
                    {
                        const std::uint8_t slot = in.U8();
                        if (slot == 0)
                        {
                            // An empty slot is kept as a null pointer, so the islands after it
                            // keep their index.
                            l.pirateIslands.emplace_back();
                            continue;
                        }
                        if (slot != SlotUsed)
                            Refuse("Vendralinsel");
                        auto island = std::make_unique<CPirateIsland>();
                        island->Load(in, version);
                        l.pirateIslands.push_back(std::move(island));
                    }
                });
    ExpectClosing(in, "Vendralinseln");

    // Markers have no slot byte, so unlike the pirate islands and storms each slot must hold a
    // full record.
    RequireSlots(in, l.seamarkerSize, CSeamarker::RecordSize, "Seamarker");
    for (std::uint16_t m = 0; m < l.seamarkerSize; ++m)
    {
        auto marker = std::make_unique<CSeamarker>();
        ReadSection("Seamarker", [&] { marker->Load(in, version); });
        // A marker names itself by its slot wherever it goes, whatever the file says.
        marker->id = m;
        l.seamarkers.push_back(std::move(marker));
    }
    ExpectClosing(in, "Seamarker");

    RequireSlots(in, l.stormCount, 1, "Unwetter");
    ReadSection("Unwetter",
                [&]
                {
                    for (std::uint16_t s = 0; s < l.stormCount; ++s)
                    {
                        const std::uint8_t slot = in.U8();
                        if (slot == 0)
                        {
                            l.unwetter.emplace_back();
                            continue;
                        }
                        if (slot != SlotUsed)
                            Refuse("Unwetter");
                        auto storm = std::make_unique<CUnwetter>();
                        storm->Load(in, version);
                        storm->index = s;
                        l.unwetter.push_back(std::move(storm));
                    }
                });
    ExpectClosing(in, "Unwetter");

    RequireSlots(in, l.autoorderSize, CAutoorder::FreeSaveSize, "Autoordern");
    l.autoorders = std::vector<CAutoorder>(l.autoorderSize);
    for (std::uint16_t o = 0; o < l.autoorderSize; ++o)
    {
        // Here the index is set before the load, unlike the other tables. An overrun in this loop
        // is not tied to the section; Load reports it under the name for the whole world.
        l.autoorders[o].ownIndex = o;
        l.autoorders[o].Load(in);
    }
    // Runs while everything is still held aside, so a bad route refuses the image before the world
    // is touched.
    CheckRouteChains(l);
    ExpectClosing(in, "Autoordern");

    if (version >= FirstVersionWithDistances)
    {
        if (in.Remaining() < 1)
            Refuse("Distanzmatrix");
        // No flag says whether a matrix follows, so the next byte is looked at without being
        // taken. A closing byte means there is none, and distancesSaved stays false, which makes
        // Load get the distances elsewhere.
        if (*in.Current() == Closing)
        {
            in.Skip(1);
            return;
        }
        // The matrix starts with the distance of town 0 to itself, which is 0, so its first byte
        // is 0 and cannot be mistaken for the closing byte.
        if (*in.Current() != 0)
            Refuse("Entfernungen");
        // The matrix is saved without a size; it follows from the town count. 40 towns give 1600
        // entries, or 3200 bytes.
        const std::size_t n = std::size_t{l.townCount} * l.townCount;
        RequireSlots(in, n, 2, "Distanzmatrix");
        l.distances.resize(n);
        for (std::uint16_t& entry : l.distances)
            entry = in.U16();
        l.distancesSaved = true;
        ExpectClosing(in, "Distanzmatrix");
    }
}

// Puts what was read in the place of the world's own content.
void Commit(SLoadedWorld& l)
{
    WorldState& w = TheWorldState();
    w.Clear(true);
    w.newWorld = 0;
    w.clock = l.clock;
    w.nations = std::move(l.nations);
    for (std::uint8_t t = 0; t < l.townCount; ++t)
        w.towns[t] = l.towns[t].release();
    w.townCount = l.townCount;
    for (auto& konvoi : l.konvois)
        w.konvois.push_back(konvoi.release());
    w.konvoiFreeHead = l.konvoiFreeHead;
    w.schiffe.swap(l.schiffe);
    w.schiffFreeHead = l.schiffFreeHead;
    w.transportChain = l.transportChain;
    w.haendler.swap(l.haendler);
    w.haendlerCount = l.haendlerCount;
    w.kontore.swap(l.kontore);
    w.kontorFreeHead = l.kontorFreeHead;
    w.captains.swap(l.captains);
    w.captainFreeHead = l.captainFreeHead;
    w.npcs.swap(l.npcs);
    w.npcFreeHead = l.npcFreeHead;
    for (auto& island : l.pirateIslands)
        w.pirateIslands.push_back(island.release());
    for (auto& marker : l.seamarkers)
        w.seamarkers.push_back(marker.release());
    w.seamarkerFreeHead = l.seamarkerFreeHead;
    w.seamarkerUsedChain = l.seamarkerUsedChain;
    for (auto& storm : l.unwetter)
        w.unwetter.push_back(storm.release());
    w.autoorders.swap(l.autoorders);
    w.autoorderFreeHead = l.autoorderFreeHead;
    w.kind38Chain = l.kind38Chain;
    w.kind5Chain = l.kind5Chain;
    w.kind7Chain = l.kind7Chain;
    w.upReports = l.upReports;
    w.upReportCount = l.upReportCount;
    w.reserveByte = l.reserveByte;
    // Each entry goes to the head, so the list runs the other way round from the save.
    for (const auto& [bits, entity] : l.flags)
        w.flagList = new WorldFlagEntry{bits, entity, w.flagList};
    w.flagCount = static_cast<std::uint8_t>(l.flags.size());
    w.distances.swap(l.distances);
    // Comes after the tables and free heads are in place, as it has only w to work from.
    // RebuildConvoyChains calls it again for the same reason, once it has linked a new free chain.
    MarkFreeSlots(w);
    GameTimeToDate(w.clock, w.day, w.month, w.year);
    // Whole days since the clock's zero, wrapped at the year's length, so the first day of a year
    // is 0.
    w.dayOfYear = static_cast<std::uint16_t>((w.clock / TicksPerDay) % DaysPerYear);
}

bool IsSavedTown(std::uint8_t town)
{
    return World::GetStadt(town) != nullptr;
}

// Which chains each convoy lies on, found by walking every chain once. A walk stops where it comes back to a
// convoy it has already passed, so a looping chain holds what it passed before the loop.
enum EChain : std::uint8_t
{
    ChainTown,
    ChainTrader,
    ChainNation,
    ChainTransport,
    ChainKind38,
    ChainKind5,
    ChainKind7,
    ChainFree,
    ChainIslandVisitors,
    ChainIslandRepairs
};

struct SChainMember
{
    // One chain a convoy was found on. The owner is the index of the town, trader, nation or
    // pirate island whose chain it is, and 0 for the chains the world has just one of.
    EChain chain;
    std::uint16_t owner;
};

// A snapshot of all chains taken in the constructor. Later changes to the links do not show in it,
// so it has to be built anew after a repair. It lets each convoy be checked without walking the
// chains again.
class CChainMap
{
public:
    CChainMap()
    {
        WorldState& w = TheWorldState();
        const std::size_t n = w.konvois.size();
        m_members.resize(n);
        m_seen.resize(n);
        // Two link fields serve all chains. The town, free and pirate island chains run through
        // nextInTown, the others through nextOfOwner. A convoy can thus be properly linked into
        // only one chain of each group at a time.
        auto byTown = [&w](std::uint16_t i) { return w.konvois[i]->nextInTown; };
        auto byOwner = [&w](std::uint16_t i) { return w.konvois[i]->nextOfOwner; };
        for (std::uint8_t t = 0; t < w.townCount; ++t)
            if (w.towns[t] != nullptr)
                Walk(w.towns[t]->firstKonvoi, ChainTown, t, byTown);
        for (std::uint16_t h = 0; h < w.haendlerCount; ++h)
            Walk(w.haendler[h].firstKonvoi, ChainTrader, h, byOwner);
        for (std::uint8_t nation = 0; nation < World::NationCount; ++nation)
            Walk(w.nations[nation].firstKonvoi, ChainNation, nation, byOwner);
        Walk(w.transportChain, ChainTransport, 0, byOwner);
        Walk(w.kind38Chain, ChainKind38, 0, byOwner);
        Walk(w.kind5Chain, ChainKind5, 0, byOwner);
        Walk(w.kind7Chain, ChainKind7, 0, byOwner);
        Walk(w.konvoiFreeHead, ChainFree, 0, byTown);
        for (std::size_t p = 0; p < w.pirateIslands.size(); ++p)
        {
            if (CPirateIsland* island = w.pirateIslands[p])
            {
                Walk(island->visitorChain, ChainIslandVisitors, static_cast<std::uint16_t>(p), byTown);
                Walk(island->repairChain, ChainIslandRepairs, static_cast<std::uint16_t>(p), byTown);
            }
        }
    }

    // Whether convoy i is on a chain of that kind whose owner the test accepts.
    template <class Test> bool On(std::uint16_t i, EChain chain, Test test) const
    {
        // A convoy can have several entries, even several of one kind if two towns' chains both
        // lead to it. That is what lets the caller find a convoy on a foreign chain besides its
        // own.
        for (const SChainMember& member : m_members[i])
            if (member.chain == chain && test(member.owner))
                return true;
        return false;
    }
    bool On(std::uint16_t i, EChain chain) const
    {
        return On(i, chain, [](std::uint16_t) { return true; });
    }

private:
    template <class Next> void Walk(std::uint16_t head, EChain chain, std::uint16_t owner, Next next)
    {
        std::vector<std::uint16_t> passed;
        // Any index outside the table ends the walk, so an end mark needs no test of its own, nor
        // does the free head that RebuildConvoyChains sets to the table size for an empty chain.
        // On a loop 3, 5, 3 the walk stops at the second 3 with both entered once.
        for (std::uint16_t at = head; at < m_members.size() && !m_seen[at]; at = next(at))
        {
            m_seen[at] = true;
            passed.push_back(at);
            m_members[at].push_back({chain, owner});
        }
        // Only the marks this walk set are taken back, which leaves m_seen clear for the next
        // chain without going over the whole table each time.
        for (std::uint16_t at : passed)
            m_seen[at] = false;
    }

    std::vector<std::vector<SChainMember>> m_members;
    std::vector<bool> m_seen;
};

// Checks one convoy in three steps: the free mark and town chain, the chain its kind must be on,
// and the chains its kind must not be on. One false is enough for Load to rebuild all chains.
bool ConvoyInItsChains(const CChainMap& chains, std::uint16_t i)
{
    WorldState& w = TheWorldState();
    const CKonvoi& c = *w.konvois[i];

    // The slot's free mark answers for the free chain.
    if ((w.konvoiFree[i] != 0) != chains.On(i, ChainFree))
        return false;
    if (IsSavedTown(c.town))
    {
        // Both halves are needed: the convoy must be on its own town's chain and on no other
        // town's. A convoy with town 3 that also turns up in town 5's chain fails on the second.
        if (!chains.On(i, ChainTown, [&c](std::uint16_t t) { return t == c.town; }) ||
            chains.On(i, ChainTown, [&c](std::uint16_t t) { return t != c.town; }))
            return false;
    }
    else if (chains.On(i, ChainTown))
    {
        return false;
    }

    switch (c.kind)
    {
    case CONVOY_PLAYER:
    case CONVOY_AI_TRADER:
        // An ownerless kind-2 fleet (a mission's, for one) has no chain of its own, as the rebuild leaves it.
        if (c.owner >= w.haendlerCount ? c.kind == CONVOY_PLAYER
                                       : !chains.On(i, ChainTrader, [&c](std::uint16_t h) { return h == c.owner; }))
            return false;
        break;
    case CONVOY_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        if (!chains.On(i, ChainKind38))
            return false;
        break;
    case CONVOY_BUCCANEER:
        if (c.flagNation >= World::NationCount ||
            !chains.On(i, ChainNation, [&c](std::uint16_t n) { return n == c.flagNation; }))
            return false;
        break;
    case CONVOY_UNIQUE_PIRATE:
        if (!chains.On(i, ChainKind5))
            return false;
        break;
    case CONVOY_TRANSPORT:
        if (!chains.On(i, ChainTransport))
            return false;
        break;
    case CONVOY_TREASURE:
        // The convoy must be the head itself; being further down the chain is not enough.
        if (w.kind7Chain != i)
            return false;
        break;
    case World::None8:
        if (!chains.On(i, ChainFree))
            return false;
        break;
    case CONVOY_MISSION:
    case CONVOY_CLONE:
    case CONVOY_TOWN:
        break;
    // A kind not listed fails the check. The second switch can therefore treat its default as the
    // few remaining known kinds.
    default:
        return false;
    }

    // The chains the convoy must stay out of, by kind.
    bool free = false, traders = false, transport = false, kind38 = false, kind5 = false, nations = false,
         islands = false;
    // These soften the ban on trader and nation chains to a ban on those of others: the convoy may
    // be on the chain of its own owner or flagNation, but on no further one.
    bool ownTraderAllowed = false, ownNationAllowed = false;
    switch (c.kind)
    {
    case CONVOY_PLAYER:
    case CONVOY_AI_TRADER:
        free = traders = transport = kind38 = kind5 = nations = islands = true;
        ownTraderAllowed = true;
        break;
    case CONVOY_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        // The pirates' own chain is left out of the ban, and so are the island chains, since
        // pirate convoys are linked there while in state INSEL or INSELREP.
        free = traders = transport = kind5 = nations = true;
        break;
    case CONVOY_BUCCANEER:
        free = traders = transport = kind38 = kind5 = nations = islands = true;
        ownTraderAllowed = ownNationAllowed = true;
        break;
    case CONVOY_UNIQUE_PIRATE:
        traders = transport = kind38 = nations = true;
        break;
    case CONVOY_TRANSPORT:
        traders = kind38 = kind5 = nations = islands = true;
        break;
    case CONVOY_TOWN:
        // Leaves at once, so a CONVOY_TOWN is held to the free mark and town chain alone, and
        // skips the kind7Chain test at the end as well.
        return true;
    default: // 7, 9, 10 and free slots
        traders = transport = kind38 = kind5 = nations = islands = true;
        break;
    }
    if (free && chains.On(i, ChainFree))
        return false;
    // For a player convoy of owner 3, being on trader 3's chain is passed over, but being on
    // trader 5's too fails. For kinds without ownTraderAllowed, any trader's chain fails.
    if (traders && chains.On(i, ChainTrader, [&](std::uint16_t h) { return !ownTraderAllowed || h != c.owner; }))
        return false;
    if (transport && chains.On(i, ChainTransport))
        return false;
    if (kind38 && chains.On(i, ChainKind38))
        return false;
    if (kind5 && chains.On(i, ChainKind5))
        return false;
    if (nations && chains.On(i, ChainNation, [&](std::uint16_t n) { return !ownNationAllowed || n != c.flagNation; }))
        return false;
    if (islands && (chains.On(i, ChainIslandVisitors) || chains.On(i, ChainIslandRepairs)))
        return false;
    // The head of kind7Chain must be a CONVOY_TREASURE; a convoy of another kind that reaches this
    // point and is named there fails.
    return c.kind == CONVOY_TREASURE || w.kind7Chain != i;
}

// Every entry of the matrix along the routes: 0 on the diagonal, the same both ways.
void ComputeAllDistances(std::vector<std::uint16_t>& matrix, std::size_t n)
{
    for (std::size_t a = 0; a < n; ++a)
    {
        matrix[a * n + a] = 0;
        // Only pairs with a below b are searched and the result is mirrored, so 4 towns take 6
        // route searches for 16 entries. Entry a, b lies at a * n + b.
        for (std::size_t b = a + 1; b < n; ++b)
        {
            const std::uint16_t d =
                World::ComputeTravelDistance(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
            matrix[a * n + b] = matrix[b * n + a] = d;
        }
    }
}

void Push(std::uint16_t& head, std::uint16_t& link, std::uint16_t i)
{
    // The old head has to go into the link before it is replaced, or the rest of the chain is
    // lost. With head 4, pushing 7 gives 7 a link to 4 and makes 7 the head.
    link = head;
    head = i;
}
} // namespace

// The length of a route: the whole part of each leg's length, summed and cut to 16 bits.
std::uint16_t TravelLength(const CRoutePoints& route)
{
    std::uint32_t sum = 0;
    // Starts at the second point, so a route of one point or none has length 0.
    for (std::int32_t p = 1; p < route.Count(); ++p)
    {
        const std::int64_t dx = std::int64_t{route[p].x} - route[p - 1].x;
        const std::int64_t dy = std::int64_t{route[p].y} - route[p - 1].y;
        // Each leg is cut to its whole part before the sum. The points (0,0), (3,4), (4,5) give 5
        // + 1 = 6, as the second leg's 1.41 counts as 1. Rounding the total instead would give
        // different distances from those already saved.
        sum += static_cast<std::uint32_t>(
            FixedPoint32::Sqrt(FixedPoint32::FromInt(static_cast<std::int32_t>(dx * dx + dy * dy))).ToInt());
    }
    // A sum above 65535 wraps: 70000 comes out as 4464.
    return static_cast<std::uint16_t>(sum);
}

// ---------------------------------------------------------------------------------------------------------------
// Save and load

std::uint32_t World::GetSaveSize()
{
    WorldState& w = TheWorldState();
    std::uint32_t size = HeaderSize + ClosingBytes + 6u * w.flagCount;
    for (const CNation& nation : w.nations)
        size += nation.GetSaveSize();
    for (std::uint8_t t = 0; t < w.townCount; ++t)
        size += w.towns[t]->GetSaveSize();
    for (BattleTableEntry* battle : w.battles)
        size += 1 + (battle != nullptr ? static_cast<std::uint32_t>(battle->GetSaveSize()) : 0);
    for (CKonvoi* konvoi : w.konvois)
        size += konvoi->GetSaveSize();
    size += static_cast<std::uint32_t>(w.schiffe.size() * CSchiff::SAVE_SIZE);
    // Only the traders in use count; the spare slots up to the capacity are saved as a number in
    // the header and not as records.
    for (std::uint16_t h = 0; h < w.haendlerCount; ++h)
        size += w.haendler[h].GetSaveSize(w.townCount);
    for (const CKontor& post : w.kontore)
        size += post.GetSaveSize();
    size += static_cast<std::uint32_t>(w.captains.size() * CCaptain::SaveSize);
    size += static_cast<std::uint32_t>(w.npcs.size() * CNPC::SaveSize);
    for (CPirateIsland* island : w.pirateIslands)
        size += 1 + (island != nullptr ? island->GetSaveSize() : 0);
    for (CSeamarker* marker : w.seamarkers)
        size += marker->GetSaveSize();
    for (CUnwetter* storm : w.unwetter)
        size += 1 + (storm != nullptr ? storm->GetSaveSize() : 0);
    for (const CAutoorder& order : w.autoorders)
        size += order.GetSaveSize();
    // The same condition as in Save: the matrix counts only if it fits the present town count.
    // Should the two differ, the size would be off by the whole matrix.
    if (w.distances.size() == std::size_t{w.townCount} * w.townCount && w.townCount != 0)
        size += 2u * w.townCount * w.townCount;
    return size;
}

void World::Save(CByteWriter& out)
{
    WorldState& w = TheWorldState();

    out.U32(w.clock);
    out.U8(w.townCount);
    out.U16(static_cast<std::uint16_t>(w.battles.size()));
    out.U16(static_cast<std::uint16_t>(w.konvois.size()));
    out.U16(w.konvoiFreeHead);
    out.U16(static_cast<std::uint16_t>(w.schiffe.size()));
    out.U16(w.schiffFreeHead);
    out.U16(w.transportChain);
    out.U16(w.haendlerCount);
    // The table's size goes out as the capacity, next to the count of traders in use, so that a
    // load can make the spare slots again.
    out.U16(static_cast<std::uint16_t>(w.haendler.size()));
    out.U16(static_cast<std::uint16_t>(w.kontore.size()));
    out.U16(w.kontorFreeHead);
    out.U16(static_cast<std::uint16_t>(w.captains.size()));
    out.U16(w.captainFreeHead);
    out.U16(static_cast<std::uint16_t>(w.npcs.size()));
    out.U16(w.npcFreeHead);
    out.U8(static_cast<std::uint8_t>(w.pirateIslands.size()));
    out.U16(static_cast<std::uint16_t>(w.seamarkers.size()));
    out.U16(w.seamarkerFreeHead);
    out.U16(w.seamarkerUsedChain);
    out.U16(static_cast<std::uint16_t>(w.unwetter.size()));
    out.U16(static_cast<std::uint16_t>(w.autoorders.size()));
    out.U16(w.autoorderFreeHead);
    out.U16(w.kind38Chain);
    out.U16(w.kind5Chain);
    for (const CUPReport& report : w.upReports)
        report.Save(out);
    out.U8(w.upReportCount);
    out.U8(w.reserveByte);
    out.U16(w.kind7Chain);
    out.U8(w.flagCount);
    for (const WorldFlagEntry* f = w.flagList; f != nullptr; f = f->next)
    {
        out.U32(f->flags);
        out.U16(f->entity);
    }

    for (const CNation& nation : w.nations)
        nation.Save(out);
    out.U8(Closing);
    for (std::uint8_t t = 0; t < w.townCount; ++t)
        w.towns[t]->Save(out);
    out.U8(Closing);
    for (const BattleTableEntry* battle : w.battles)
    {
        // The kind byte comes ahead of the record because the loader picks the battle class by it;
        // 0 stands for an empty slot.
        out.U8(battle != nullptr ? battle->battleKind : std::uint8_t{0});
        if (battle != nullptr)
            battle->Save(out);
    }
    out.U8(Closing);
    for (CKonvoi* konvoi : w.konvois)
        konvoi->Save(out);
    out.U8(Closing);
    for (const CSchiff& ship : w.schiffe)
        ship.Save(out);
    out.U8(Closing);
    for (std::uint16_t h = 0; h < w.haendlerCount; ++h)
        w.haendler[h].Save(out, w.townCount);
    out.U8(Closing);
    for (const CKontor& post : w.kontore)
        post.Save(out);
    out.U8(Closing);
    for (const CCaptain& captain : w.captains)
        captain.Save(out);
    out.U8(Closing);
    for (const CNPC& npc : w.npcs)
        npc.Save(out);
    out.U8(Closing);
    for (const CPirateIsland* island : w.pirateIslands)
    {
        out.U8(island != nullptr ? SlotUsed : 0);
        if (island != nullptr)
            island->Save(out);
    }
    out.U8(Closing);
    for (const CSeamarker* marker : w.seamarkers)
        marker->Save(out);
    out.U8(Closing);
    for (const CUnwetter* storm : w.unwetter)
    {
        out.U8(storm != nullptr ? SlotUsed : 0);
        if (storm != nullptr)
            storm->Save(out);
    }
    out.U8(Closing);
    for (const CAutoorder& order : w.autoorders)
        order.Save(out);
    out.U8(Closing);
    // A matrix that does not fit the town count is left out, and the closing byte then follows
    // directly. The loader takes that as a sign to get the distances from the file or by computing
    // them.
    if (w.distances.size() == std::size_t{w.townCount} * w.townCount && w.townCount != 0)
        for (std::uint16_t entry : w.distances)
            out.U16(entry);
    out.U8(Closing);
}

// Reads everything into loaded first and touches the world only from Commit on, so a refusal
// leaves the running world as it was. The steps after Commit work on the new world and depend on
// their order.
void World::Load(CByteReader& in, std::uint32_t version)
{
    SLoadedWorld loaded;
    try
    {
        ReadHeader(in, version, loaded);
        ReadSections(in, version, loaded);
    }
    catch (const CByteReaderOverrun&)
    {
        Refuse("Welt");
    }
    catch (const std::bad_alloc&)
    {
        Refuse("Speicher!");
    }
    Commit(loaded);
    // Waits until after Commit, so that whoever handles the signal finds the marker in the world
    // under that id.
    for (CSeamarker* marker : TheWorldState().seamarkers)
        SeamarkerShown.emit(marker->id);
    CNavData& nav = NSeaWorld::Nav();
    // The navigation data comes first because the route searches below use it, and so does
    // LoadTownDistances when it has to compute the matrix. Town routes are reset before that, as
    // the set of towns has just been replaced.
    nav.Load();
    nav.ResetTownRoutes();
    SearchLoadedRoutes();
    if (!loaded.distancesSaved)
        LoadTownDistances();
    // Saved chains that pass are kept as they are, with their order. A rebuild links the convoys
    // by index and so loses the saved order.
    if (!ValidateConvoyChains())
        RebuildConvoyChains();
}

// ---------------------------------------------------------------------------------------------------------------
// Distances

void World::LoadTownDistances()
{
    WorldState& w = TheWorldState();
    const std::size_t n = w.townCount;
    std::vector<std::uint16_t> matrix(n * n);
    ArcContainer* archive = NK2dLib::g_pApplication != nullptr ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    bool taken = false;
    if (const char* mapped = arc_CreateMemMapped(archive, DistanceFile, &data, &size))
    {
        // Only the size tells whether the file fits: with 40 towns it must be exactly 3200 bytes.
        // The entries are copied out here because the mapping is released right after.
        if (size == n * n * 2)
        {
            CByteReader file(data, size);
            for (std::uint16_t& entry : matrix)
                entry = file.U16();
            taken = true;
        }
        // Given back whether it fits or not.
        arc_ReleaseMemMapped(archive, mapped);
    }
    // Put in place before the computing, which then fills w.distances itself. Without a fitting
    // file the entries are still 0 at this point.
    w.distances.swap(matrix);
    if (!taken)
        ComputeAllDistances(w.distances, n);
}

std::uint16_t World::ComputeTravelDistance(std::uint8_t a, std::uint8_t b)
{
    const CStadt* from = GetStadt(a);
    const CStadt* to = GetStadt(b);
    // An unknown town gives 0, the same value as the distance of a town to itself. A search that
    // returns no route gives 0 as well.
    if (from == nullptr || to == nullptr)
        return 0;
    CRoutePoints waypoints(2);
    waypoints.Append(from->WholePosition());
    waypoints.Append(to->WholePosition());
    CRoutePoints* route = nullptr;
    // The return value says who owns the route. It is deleted here only if it was handed over;
    // otherwise it still belongs to the navigation data and must be left alone.
    const bool owned = NSeaWorld::Nav().FindRoute(waypoints, route);
    const std::uint16_t length = route != nullptr ? TravelLength(*route) : 0;
    if (owned)
        delete route;
    return length;
}

// To be called once after a town has been added and townCount already raised, since it takes the
// last town as the new one and expects a matrix for one town fewer.
void World::ExtendTownDistances()
{
    WorldState& w = TheWorldState();
    const std::size_t n = w.townCount;
    if (n == 0)
        return;
    const std::size_t old = n - 1;
    // The old matrix counts only if it has exactly the size for n - 1 towns. For the first town
    // there is none, and the full computation just sets the single entry to 0.
    const bool hadMatrix = w.distances.size() == old * old && old != 0;
    std::vector<std::uint16_t> matrix(n * n, 0);
    if (hadMatrix)
    {
        // Copied row by row because the rows get longer. Going from 3 to 4 towns, entry 2, 1 moves
        // from 2 * 3 + 1 = 7 to 2 * 4 + 1 = 9.
        for (std::size_t a = 0; a < old; ++a)
            std::copy_n(w.distances.begin() + static_cast<std::ptrdiff_t>(a * old), old,
                        matrix.begin() + static_cast<std::ptrdiff_t>(a * n));
    }
    w.distances.swap(matrix);
    if (!hadMatrix)
    {
        // Without an old matrix every entry is computed, so that every machine holds the same one.
        ComputeAllDistances(w.distances, n);
        return;
    }
    // Only the new town's row and column are searched, from the lower index to the higher as in
    // ComputeAllDistances, so 40 old towns take 40 searches and not 820.
    for (std::size_t a = 0; a < old; ++a)
    {
        const std::uint16_t d = ComputeTravelDistance(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(old));
        w.distances[a * n + old] = w.distances[old * n + a] = d;
    }
    w.distances[old * n + old] = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Convoy chains

bool World::ValidateConvoyChains()
{
    // Built once for all convoys, as nothing changes the links during the check.
    const CChainMap chains;
    for (std::uint16_t i = 0; i < TheWorldState().konvois.size(); ++i)
        if (!ConvoyInItsChains(chains, i))
            return false;
    return true;
}

// Relinks all convoys from their own fields alone: town, kind, owner, flagNation, state and
// position. First every head is emptied, then each convoy is pushed onto the chains it belongs to.
// Pushing to the head in rising order puts the highest index first: convoys 2, 5 and 9 of a town
// become 9, 5, 2.
void World::RebuildConvoyChains()
{
    WorldState& w = TheWorldState();
    const auto n = static_cast<std::uint16_t>(w.konvois.size());
    // The table size marks an empty free chain, where the other heads use None16. It is also what
    // the lowest free slot gets as its link, so whoever walks the chain must stop at any index
    // outside the table.
    w.konvoiFreeHead = n;
    w.transportChain = w.kind38Chain = w.kind5Chain = w.kind7Chain = None16;
    for (CNation& nation : w.nations)
        nation.firstKonvoi = None16;
    for (std::uint16_t h = 0; h < w.haendlerCount; ++h)
        w.haendler[h].firstKonvoi = None16;
    for (std::uint8_t t = 0; t < w.townCount; ++t)
        if (w.towns[t] != nullptr)
            w.towns[t]->firstKonvoi = None16;
    for (CPirateIsland* island : w.pirateIslands)
        if (island != nullptr)
            island->visitorChain = island->repairChain = None16;

    for (std::uint16_t i = 0; i < n; ++i)
    {
        CKonvoi& c = *w.konvois[i];
        if (CStadt* town = GetStadt(c.town))
        {
            // A convoy in state SEESCHLACHT keeps its town number but is not linked into that
            // town's chain.
            if (c.state != SEESCHLACHT)
                Push(town->firstKonvoi, c.nextInTown, i);
        }
        else
        {
            c.nextInTown = None16;
        }
        switch (c.kind)
        {
        case CONVOY_PLAYER:
        case CONVOY_AI_TRADER:
            if (c.owner < w.haendlerCount)
                Push(w.haendler[c.owner].firstKonvoi, c.nextOfOwner, i);
            else
                c.nextOfOwner = None16;
            break;
        case CONVOY_PIRATE:
        case CONVOY_UNIQUE_PIRATE:
        case CONVOY_PLAYER_PIRATE:
            Push(c.kind == CONVOY_UNIQUE_PIRATE ? w.kind5Chain : w.kind38Chain, c.nextOfOwner, i);
            if (c.state == INSEL || c.state == INSELREP)
            {
                for (CPirateIsland* island : w.pirateIslands)
                {
                    // The island is found by position: the convoy must stand on exactly the same
                    // whole coordinates. If none matches, it stays off the island chains.
                    if (island != nullptr && island->WholeX() == c.WholeX() && island->WholeY() == c.WholeY())
                        Push(c.state == INSEL ? island->visitorChain : island->repairChain, c.nextInTown, i);
                }
            }
            break;
        case CONVOY_BUCCANEER:
            if (c.flagNation < NationCount)
                Push(w.nations[c.flagNation].firstKonvoi, c.nextOfOwner, i);
            else
                c.nextOfOwner = None16;
            break;
        case CONVOY_TRANSPORT:
            Push(w.transportChain, c.nextOfOwner, i);
            break;
        case CONVOY_TREASURE:
            Push(w.kind7Chain, c.nextOfOwner, i);
            break;
        case CONVOY_MISSION:
            c.nextOfOwner = None16;
            break;
        case CONVOY_CLONE:
            c.nextInTown = None16;
            c.nextOfOwner = None16;
            break;
        case None8:
            // Free slots are chained through nextInTown as well, the field by which CChainMap
            // walks them. The highest free slot ends up first.
            Push(w.konvoiFreeHead, c.nextInTown, i);
            c.nextOfOwner = None16;
            break;
        default:
            break;
        }
    }
    MarkFreeSlots(w);
}

// ---------------------------------------------------------------------------------------------------------------
// After a load

void World::SearchLoadedRoutes()
{
    WorldState& w = TheWorldState();
    for (std::uint8_t t = 0; t < w.townCount; ++t)
        if (w.towns[t] != nullptr)
            w.towns[t]->SearchLoadedRoute();
    // Takes any table whose elements convert to SeaObject pointers and passes over empty slots.
    // Towns are handled apart because just the first townCount entries of their array are in use.
    auto each = [](auto& table)
    {
        for (SeaObject* o : table)
            if (o != nullptr)
                o->SearchLoadedRoute();
    };
    each(w.konvois);
    each(w.battles);
    each(w.seamarkers);
    each(w.unwetter);
    each(w.pirateIslands);
    g_SeaList.SearchLoadedRoute();
    g_HarbourList.SearchLoadedRoute();
}

// Sorts the world's objects into the sea list and the harbour list by what they are and, for
// convoys, by state. It adds without emptying the lists first, so calling it on filled lists would
// enter objects again. Load does not call it.
void World::RebuildSeaObjectLists()
{
    WorldState& w = TheWorldState();
    for (std::uint8_t t = 0; t < w.townCount; ++t)
        if (w.towns[t] != nullptr)
            w.towns[t]->InsertSorted(&g_SeaList);
    for (CKonvoi* c : w.konvois)
    {
        switch (c->state)
        {
        case WARTEND:
        case REPAIRS:
            // A waiting or repairing convoy gets into the harbour list only if its owner is a
            // trader of kind 0. The bound is tested first, as an ownerless convoy has an index
            // outside the table.
            if (c->owner < w.haendlerCount && w.haendler[c->owner].kind == 0)
                c->InsertSorted(&g_HarbourList);
            break;
        case AUSLAUF:
        case ZUHAFEN:
        case LANDE_AN:
        case LANDE_AB:
            c->InsertSorted(&g_HarbourList);
            break;
        case AUF_SEE:
            c->InsertSorted(&g_SeaList);
            break;
        // Convoys in other states, such as SEESCHLACHT or INSEL, go into neither list.
        default:
            break;
        }
    }
    for (BattleTableEntry* battle : w.battles)
        if (battle != nullptr)
            battle->InsertSorted(&g_SeaList);
    for (CSeamarker* marker : w.seamarkers)
        if (marker->kind >= 1 && marker->kind <= CSeamarker::MaxKind)
            marker->InsertSorted(&g_SeaList);
    for (CUnwetter* storm : w.unwetter)
        if (storm != nullptr)
            storm->InsertSorted(&g_SeaList);
    for (CPirateIsland* island : w.pirateIslands)
        if (island != nullptr)
            island->InsertSorted(&g_SeaList);

    const std::size_t ships = w.schiffe.size();
    std::vector<bool> seen(ships);
    // Sets the state of the ships on the free chain to UNUSED, whatever the image held. An index
    // outside the table ends the walk, and seen stops it if the chain loops.
    for (std::uint16_t s = w.schiffFreeHead; s < ships && !seen[s]; s = w.schiffe[s].next)
    {
        seen[s] = true;
        w.schiffe[s].state = UNUSED;
    }
    for (std::size_t s = 0; s < ships; ++s)
    {
        CSchiff& ship = w.schiffe[s];
        // A ship in REPAIRS goes back to WARTEND only if it has neither a live convoy nor a repair
        // end time; either one keeps it in repair. This follows the walk above, so slots on the
        // free chain are already UNUSED and not taken for ships under repair.
        if (ship.state == REPAIRS && GetLiveKonvoi(ship.convoy) == nullptr &&
            ship.GetRepairEndTime(static_cast<std::uint16_t>(s)) == 0)
            ship.state = WARTEND;
    }
}
