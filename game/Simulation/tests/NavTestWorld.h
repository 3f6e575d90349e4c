/*
 * Builds navigation files in memory from a text mask and supplies a scripted world for sea objects
 * to query. A mask goes through the navigation writer into a map of file names to bytes, and
 * SourceOf turns that map into the reader callback that CNavData takes. The world is live for as
 * long as its object exists: constructing it installs it as the current ISeaWorld, and destroying
 * it puts the former one back. A test fills the public fields first, lets the sea objects run,
 * then reads back what they left there, such as the issued commands.
 */
#pragma once

// Small navigation data and a small world for the sea-object tests: one island on a 20 x 12 coarse grid with
// a node off each of its four corners, written by the navigation writer.

#include "NavData.h"
#include "NavWriter.h"
#include "SeaObject.h"
#include "SeaWorld.h"

#include <map>
#include <string>
#include <vector>

namespace NavTest
{
// Island: columns 8..11, rows 3..8. Nodes: 0 (5,1), 1 (14,1), 2 (5,10), 3 (14,10).
inline const char* ISLAND_MASK = "....................\n"
                                 ".....N........N.....\n"
                                 "....................\n"
                                 "........####........\n"
                                 "........####........\n"
                                 "........####........\n"
                                 "........####........\n"
                                 "........####........\n"
                                 "........####........\n"
                                 "....................\n"
                                 ".....N........N.....\n"
                                 "....................\n";

using FileMap = std::map<std::string, std::vector<std::uint8_t>>;

// The junction and player files are optional: an empty one gets no entry, so a lookup reports it
// as missing instead of handing over a file of zero bytes.
inline FileMap ToFileMap(const CNavWriter::Files& files)
{
    FileMap map;
    map["NavData/nav_matrix.dat"] = files.navMatrix;
    map["NavData/nav_vec.dat"] = files.navVec;
    map["NavData/matrix_int.dat"] = files.matrixInt;
    if (!files.junction.empty())
    {
        map["NavData/nac_junction.dat"] = files.junction;
    }
    if (!files.playerNav.empty())
    {
        map["NavData/player_nav.dat"] = files.playerNav;
    }
    return map;
}

// The island's files, built once: the fine grid is large.
inline const FileMap& IslandFiles()
{
    // Being static, the map lasts until the program ends, so a source made from it by SourceOf
    // cannot outlive its data.
    static const FileMap files = ToFileMap(CNavWriter::FromText(ISLAND_MASK).Build(2, 2));
    return files;
}

// The returned source keeps a reference to the map, not a copy, so the map must outlive it; keep
// the result of MaskFiles in a named variable first. Names must match the whole key, "NavData/"
// included, and an unknown name leaves the content untouched.
inline CNavData::FileSource SourceOf(const FileMap& files)
{
    return [&files](const std::string& name, std::vector<std::uint8_t>& content)
    {
        auto it = files.find(name);
        if (it == files.end())
        {
            return false;
        }
        content = it->second;
        return true;
    };
}

inline FileMap MaskFiles(const char* mask)
{
    CNavWriter::Files files = CNavWriter::FromText(mask).Build();
    // Emptying the player data makes ToFileMap drop its entry, so these worlds have no
    // player_nav.dat.
    files.playerNav.clear();
    return ToFileMap(files);
}

// A world of a few towns, traders and convoys, answering what the sea objects ask.
class CTestWorld : public ISeaWorld
{
public:
    struct Town
    {
        SeaPoint position;
        std::uint8_t nation = 0;
        std::uint32_t flags = 0;
        std::int32_t repairPrice = 0;
        std::uint32_t repairDays = 0;
    };
    struct Trader
    {
        std::uint32_t flags = 0;
        // 65535 lies beyond a convoy table of ordinary size, so Convoy() answers null for it.
        std::uint16_t firstConvoy = 65535;
        std::uint8_t nation = 4;
        std::int32_t money = 0;
        std::vector<std::uint8_t> knownTowns;
    };
    static Trader TraderWith(std::uint32_t flags, std::uint16_t firstConvoy = 65535)
    {
        Trader t;
        t.flags = flags;
        t.firstConvoy = firstConvoy;
        return t;
    }
    struct KonvoiData
    {
        std::uint8_t state = 9;
        std::uint8_t kind = 2;
        std::uint8_t owner = 255;
        std::uint16_t index = 0;
        std::uint8_t flagNation = 255;
        std::uint32_t repairEnd = 0;
        std::int32_t weapons0 = 0;
        std::uint32_t arrivals = 0;
    };
    struct Command
    {
        std::uint32_t type, arg1, arg2, arg3, arg4;
    };

    // Worlds may nest, but must be destroyed in reverse order of creation, since each one restores
    // the world it found. The members are complete before Install runs here, and still exist when
    // the destructor uninstalls.
    CTestWorld() { m_previous = NSeaWorld::Install(this); }
    ~CTestWorld() override { NSeaWorld::Install(m_previous); }

    CNavData& Nav() override { return nav; }
    // Repeats the scripted numbers in a circle: {5, 9} gives 5, 9, 5, 9. An empty list gives 0 and
    // avoids a modulo by zero. The cursor survives a change of list: after three draws, a new {7,
    // 8} starts at 3 % 2 = 1, which is 8.
    std::uint32_t NextRandom() override { return randoms.empty() ? 0 : randoms[randomCursor++ % randoms.size()]; }
    bool GetAutoRouteFlag() const override { return autoRoute; }
    std::uint16_t MissionInstanceCount() const override { return missionInstances; }

    std::uint8_t TownCount() const override { return static_cast<std::uint8_t>(towns.size()); }
    SeaPoint TownPosition(std::uint8_t t) const override { return t < towns.size() ? towns[t].position : SeaPoint{}; }
    std::uint8_t TownNation(std::uint8_t t) const override { return t < towns.size() ? towns[t].nation : 4; }
    std::uint32_t TownFlags(std::uint8_t t) const override { return t < towns.size() ? towns[t].flags : 0; }
    // Unlike the town getters above, which fall back to defaults, this throws std::out_of_range
    // for an unknown town. The second argument is ignored.
    void TownRepairCost(std::uint8_t t, std::uint16_t, std::int32_t& price, std::uint32_t& days) const override
    {
        price = towns.at(t).repairPrice;
        days = towns.at(t).repairDays;
    }

    std::uint16_t TraderCount() const override { return static_cast<std::uint16_t>(traders.size()); }
    std::uint32_t TraderFlags(std::uint16_t t) const override { return traders.at(t).flags; }
    std::uint16_t TraderFirstConvoy(std::uint16_t t) const override { return traders.at(t).firstConvoy; }
    bool TraderKnowsTown(std::uint16_t t, std::uint8_t town) const override
    {
        for (std::uint8_t k : traders.at(t).knownTowns)
        {
            if (k == town)
            {
                return true;
            }
        }
        return false;
    }
    std::uint8_t TraderNation(std::uint16_t t) const override { return traders.at(t).nation; }
    std::int32_t TraderMoney(std::uint16_t t) const override { return traders.at(t).money; }

    std::uint16_t ConvoyTableSize() const override { return static_cast<std::uint16_t>(convoys.size()); }
    SeaObject* Convoy(std::uint16_t i) override { return i < convoys.size() ? convoys[i] : nullptr; }
    std::uint8_t KonvoiState(const SeaObject& k) const override { return Data(k).state; }
    std::uint8_t KonvoiKind(const SeaObject& k) const override { return Data(k).kind; }
    std::uint8_t KonvoiOwner(const SeaObject& k) const override { return Data(k).owner; }
    std::uint16_t KonvoiIndex(const SeaObject& k) const override { return Data(k).index; }
    std::uint8_t KonvoiFlagNation(const SeaObject& k) const override { return Data(k).flagNation; }
    // Counts the requests and computes no arrival, so a test can check how often it was asked for.
    void KonvoiRecomputeArrival(SeaObject& k) override { ++konvoiData.at(&k).arrivals; }
    // Marks the convoy and the objects listed for it, one level deep: if A lists B and B lists C,
    // marking A leaves C alone. A convoy without a list gets an empty one through operator[].
    void KonvoiMarkSight(SeaObject& k) override
    {
        k.MarkVisible();
        for (SeaObject* seen : sights[&k])
        {
            seen->MarkVisible();
        }
    }
    void KonvoiAddWeapons(SeaObject& k, std::uint32_t stock, std::int32_t amount) override
    {
        // Only stock 0 is tracked; amounts for other stocks are dropped.
        if (stock == 0)
        {
            konvoiData.at(&k).weapons0 += amount;
        }
    }
    std::uint32_t KonvoiRepairEndTime(const SeaObject& k) const override { return Data(k).repairEnd; }

    bool StormPosition(std::uint16_t s, SeaPoint& out) const override
    {
        if (s >= storms.size())
        {
            return false;
        }
        out = storms[s];
        return true;
    }
    // The first match in list order wins. 0 means no match, so an event entered with time 0 looks
    // the same as none.
    std::uint32_t FindShipEventTime(std::uint32_t type, std::uint16_t ship) const override
    {
        for (const auto& e : shipEvents)
        {
            if (e.type == type && e.ship == ship)
            {
                return e.time;
            }
        }
        return 0;
    }
    void IssueCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                      std::uint32_t a4) override
    {
        commands.push_back(Command{type, a1, a2, a3, a4});
    }

    // Throws std::out_of_range for a convoy without an entry in konvoiData, so add one before the
    // convoy is queried.
    const KonvoiData& Data(const SeaObject& k) const { return konvoiData.at(&k); }

    CNavData nav;
    bool autoRoute = true;
    std::uint16_t missionInstances = 0;
    std::vector<Town> towns;
    std::vector<Trader> traders;
    std::vector<SeaObject*> convoys;
    // Keyed by address: an object that moves, as in a growing vector, loses its entry.
    std::map<const SeaObject*, KonvoiData> konvoiData;
    std::map<const SeaObject*, std::vector<SeaObject*>> sights;
    std::vector<SeaPoint> storms;
    struct ShipEvent
    {
        std::uint32_t type;
        std::uint16_t ship;
        std::uint32_t time;
    };
    std::vector<ShipEvent> shipEvents;
    std::vector<std::uint32_t> randoms;
    std::size_t randomCursor = 0;
    std::vector<Command> commands;

private:
    ISeaWorld* m_previous = nullptr;
};
} // namespace NavTest
