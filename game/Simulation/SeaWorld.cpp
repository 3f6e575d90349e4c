#include "SeaWorld.h"

#include "NavData.h"
#include "SimRandom.h"

#include <stdexcept>

namespace
{
// The sea before any world is installed: no towns, traders, convoys or storms.
class CEmptySea : public ISeaWorld
{
public:
    CNavData& Nav() override { return m_nav; }
    std::uint32_t NextRandom() override { return SimRandom::GetWorld().Next(); }
    bool GetAutoRouteFlag() const override { return true; }
    std::uint16_t MissionInstanceCount() const override { return 0; }

    std::uint8_t TownCount() const override { return 0; }
    SeaPoint TownPosition(std::uint8_t) const override { return SeaPoint{}; }
    std::uint8_t TownNation(std::uint8_t) const override { return 4; }
    std::uint32_t TownFlags(std::uint8_t) const override { return 0; }
    void TownRepairCost(std::uint8_t, std::uint16_t, std::int32_t&, std::uint32_t&) const override
    {
        throw std::logic_error("repair cost asked of a sea without towns");
    }

    std::uint16_t TraderCount() const override { return 0; }
    std::uint32_t TraderFlags(std::uint16_t) const override { return 0xFFFFFFFF; }
    std::uint16_t TraderFirstConvoy(std::uint16_t) const override { return 65535; }
    bool TraderKnowsTown(std::uint16_t, std::uint8_t) const override { return false; }
    std::uint8_t TraderNation(std::uint16_t) const override { return 4; }
    std::int32_t TraderMoney(std::uint16_t) const override { return 0; }

    std::uint16_t ConvoyTableSize() const override { return 0; }
    SeaObject* Convoy(std::uint16_t) override { return nullptr; }
    std::uint8_t KonvoiState(const SeaObject&) const override { return 255; }
    std::uint8_t KonvoiKind(const SeaObject&) const override { return 255; }
    std::uint8_t KonvoiOwner(const SeaObject&) const override { return 255; }
    std::uint16_t KonvoiIndex(const SeaObject&) const override { return 65535; }
    std::uint8_t KonvoiFlagNation(const SeaObject&) const override { return 255; }
    void KonvoiRecomputeArrival(SeaObject&) override {}
    void KonvoiMarkSight(SeaObject&) override {}
    void KonvoiAddWeapons(SeaObject&, std::uint32_t, std::int32_t) override
    {
        throw std::logic_error("weapons added to a convoy of a sea without convoys");
    }
    std::uint32_t KonvoiRepairEndTime(const SeaObject&) const override { return 0; }

    bool StormPosition(std::uint16_t, SeaPoint&) const override { return false; }
    std::uint32_t FindShipEventTime(std::uint32_t, std::uint16_t) const override { return 0; }
    void IssueCommand(std::uint32_t type, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        throw std::logic_error("command " + std::to_string(type) + " issued without a game session");
    }

private:
    CNavData m_nav;
};

ISeaWorld*& Installed()
{
    static ISeaWorld* world = nullptr;
    return world;
}
} // namespace

ISeaWorld& NSeaWorld::Get()
{
    static CEmptySea empty;
    ISeaWorld* world = Installed();
    return world ? *world : empty;
}

ISeaWorld* NSeaWorld::Install(ISeaWorld* world)
{
    ISeaWorld* old = Installed();
    Installed() = world;
    return old;
}

CNavData& NSeaWorld::Nav()
{
    return Get().Nav();
}
