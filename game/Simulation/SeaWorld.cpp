/*
 * Answers the sea simulation's questions about towns, traders, convoys, storms and ships from the
 * game's world tables, and passes its commands on to the game. CWorldSea turns each question into
 * a table lookup and gives a fixed fallback value where a looked-up town, trader or ship is
 * missing. Another ISeaWorld can be put in its place through Install, which keeps the choice in
 * Installed() and in the pointer Detail::current. Resolve fills that pointer from the choice, or
 * with the game's world when nothing is installed.
 */
#include "SeaWorld.h"

#include "CommandRecord.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "NavData.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "Unwetter.h"
#include "World.h"

namespace
{
const CKonvoi& AsKonvoi(const SeaObject& o)
{
    return static_cast<const CKonvoi&>(o);
}

// The running game's world: its answers come from the world's tables, its generator and the mission handler.
class CWorldSea : public ISeaWorld
{
public:
    CNavData& Nav() override { return m_nav; }
    // Each call advances the world's generator, so an added or dropped draw changes the numbers
    // later callers get.
    std::uint32_t NextRandom() override { return SimRandom::GetWorld().Next(); }
    // The leading :: reaches the global function; without it the method would call itself without
    // end.
    bool GetAutoRouteFlag() const override { return ::GetAutoRouteFlag(); }
    std::uint16_t MissionInstanceCount() const override { return MissionHandler::Get().GetInstanceCount(); }

    std::uint8_t TownCount() const override { return World::GetTownCount(); }
    // A missing town answers (0, 0), which the caller cannot tell from a town at that point.
    SeaPoint TownPosition(std::uint8_t town) const override
    {
        const CStadt* t = World::GetStadt(town);
        return t ? t->WholePosition() : SeaPoint{};
    }
    // The same answer as the interface's loop, from the world's own table.
    std::uint8_t TownAtPosition(SeaPoint p) const override { return World::FindLastTownAt(p.x, p.y); }
    std::uint8_t TownNation(std::uint8_t town) const override
    {
        const CStadt* t = World::GetStadt(town);
        return t ? t->nation : 4;
    }
    std::uint32_t TownFlags(std::uint8_t town) const override
    {
        const CStadt* t = World::GetStadt(town);
        return t ? t->situation : 0;
    }
    // The town prices the one ship as it prices a convoy's repair; the repair takes no time of its own.
    void TownRepairCost(std::uint8_t town, std::uint16_t ship, std::int32_t& price, std::uint32_t& days) const override
    {
        // Both results are set before the lookups, so the early return leaves a price of 0 and not
        // the caller's old value.
        price = 0;
        days = 0;
        const CSchiff* s = World::GetSchiff(ship);
        const CHaendler* owner = s != nullptr ? World::GetHaendler(s->owner) : nullptr;
        if (owner == nullptr || World::GetStadt(town) == nullptr)
            return;
        // The price follows the missing hull points and the owner's reputation in this town:
        // maxHull 1000 and hull 750 are priced as 250 points.
        price =
            CStadt::RepairPrice(static_cast<std::int64_t>(s->maxHull) - s->hull, owner->GetReputationLevelInTown(town));
    }

    std::uint16_t TraderCount() const override { return World::GetHaendlerCount(); }
    // A missing trader answers with every bit set, so a test for any single flag succeeds, whereas
    // TownFlags answers 0 for a missing town.
    std::uint32_t TraderFlags(std::uint16_t trader) const override
    {
        const CHaendler* h = World::GetHaendler(trader);
        return h ? h->kind : 0xFFFFFFFF;
    }
    std::uint16_t TraderFirstConvoy(std::uint16_t trader) const override
    {
        const CHaendler* h = World::GetHaendler(trader);
        return h ? h->firstKonvoi : 65535;
    }
    bool TraderKnowsTown(std::uint16_t trader, std::uint8_t town) const override
    {
        const CHaendler* h = World::GetHaendler(trader);
        return h && h->KnowsTown(town);
    }
    std::uint8_t TraderNation(std::uint16_t trader) const override
    {
        const CHaendler* h = World::GetHaendler(trader);
        return h ? h->homeNation : 4;
    }
    std::int32_t TraderMoney(std::uint16_t trader) const override
    {
        const CHaendler* h = World::GetHaendler(trader);
        return h ? h->money : 0;
    }

    std::uint16_t ConvoyTableSize() const override { return World::GetKonvoiTableSize(); }
    SeaObject* Convoy(std::uint16_t index) override { return World::GetKonvoi(index); }
    std::uint8_t KonvoiState(const SeaObject& k) const override { return AsKonvoi(k).state; }
    std::uint8_t KonvoiKind(const SeaObject& k) const override { return AsKonvoi(k).kind; }
    std::uint8_t KonvoiOwner(const SeaObject& k) const override { return AsKonvoi(k).owner; }
    std::uint16_t KonvoiIndex(const SeaObject& k) const override { return AsKonvoi(k).index; }
    std::uint8_t KonvoiFlagNation(const SeaObject& k) const override { return AsKonvoi(k).flagNation; }
    void KonvoiRecomputeArrival(SeaObject& k) override { static_cast<CKonvoi&>(k).CalcArrivalTime(); }
    void KonvoiMarkSight(SeaObject& k) override { static_cast<CKonvoi&>(k).MarkSightings(); }
    void KonvoiAddWeapons(SeaObject& k, std::uint32_t stock, std::int32_t amount) override
    {
        static_cast<CKonvoi&>(k).AddWeapons(stock, amount);
    }
    std::uint32_t KonvoiRepairEndTime(const SeaObject& k) const override { return AsKonvoi(k).GetRepairEndTime(); }

    // On false, out keeps what the caller had in it. The index is compared with the storm count
    // before the table is asked.
    bool StormPosition(std::uint16_t storm, SeaPoint& out) const override
    {
        const CUnwetter* s = storm < World::GetUnwetterCount() ? World::GetUnwetter(storm) : nullptr;
        if (!s)
        {
            return false;
        }
        out = s->WholePosition();
        return true;
    }
    // The answer is 0 both for other event types and for a ship with no repair queued.
    std::uint32_t FindShipEventTime(std::uint32_t eventType, std::uint16_t ship) const override
    {
        // Only a shipyard's repair names a ship: bytes 6-7, with its end time in bytes 0-3.
        if (eventType != EREIGNIS_SHIP_REPAIR)
            return 0;
        const CEreignisListe& queue = CEreignisListe::Get();
        const std::uint16_t found =
            queue.Find(EREIGNIS_SHIP_REPAIR, [ship](const CEreignis& e) { return e.GetU16(6) == ship; });
        // None is no entry of the queue, so it is ruled out before GetEntry.
        return found != CEreignisListe::None ? queue.GetEntry(found)->GetU32(0) : 0;
    }
    void IssueCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                      std::uint32_t a4) override
    {
        CommandRecord record;
        record.type = type;
        record.a1 = a1;
        record.a2 = a2;
        record.a3 = a3;
        record.a4 = a4;
        ::IssueCommand(record);
    }

private:
    CNavData m_nav;
};

// Null means that no other world is installed and the game's own is to be used.
ISeaWorld*& Installed()
{
    static ISeaWorld* world = nullptr;
    return world;
}
} // namespace

ISeaWorld* NSeaWorld::Detail::current = nullptr;

// Stores its answer in current, which stays valid until the next Install overwrites it.
ISeaWorld& NSeaWorld::Detail::Resolve()
{
    static CWorldSea game;
    ISeaWorld* world = Installed();
    current = world ? world : &game;
    return *current;
}

// Returns the world installed before, or null for the game's, so a caller can restore it by
// passing the result back. Nothing is copied or deleted: the installed world must outlive its use.
ISeaWorld* NSeaWorld::Install(ISeaWorld* world)
{
    ISeaWorld* old = Installed();
    Installed() = world;
    // Without a world of its own, the next Get finds the game's again.
    Detail::current = world;
    return old;
}

CNavData& NSeaWorld::Nav()
{
    return Get().Nav();
}
