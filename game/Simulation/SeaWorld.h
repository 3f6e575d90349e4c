#pragma once

#include "SeaPoint.h"

#include <cstdint>

class CNavData;
class SeaObject;

// What the sea objects, the navigation data, the ships and the hideouts read and ask of the world around them:
// towns, traders, convoys, storms, the mission handler and the game session. The running game's world answers
// through the installed instance; tests install small worlds of their own.
class ISeaWorld
{
public:
    virtual ~ISeaWorld() = default;

    virtual CNavData& Nav() = 0;
    virtual std::uint32_t NextRandom() = 0;
    virtual bool GetAutoRouteFlag() const = 0;
    virtual std::uint16_t MissionInstanceCount() const = 0;

    virtual std::uint8_t TownCount() const = 0;
    virtual SeaPoint TownPosition(std::uint8_t town) const = 0;
    virtual std::uint8_t TownNation(std::uint8_t town) const = 0;
    virtual std::uint32_t TownFlags(std::uint8_t town) const = 0;
    // The highest town index whose position is the point, or 255. Every route search asks it of both its ends.
    virtual std::uint8_t TownAtPosition(SeaPoint p) const
    {
        for (std::int32_t t = TownCount() - 1; t >= 0; --t)
        {
            if (TownPosition(static_cast<std::uint8_t>(t)) == p)
                return static_cast<std::uint8_t>(t);
        }
        return 255;
    }
    // Price and duration in days of repairing a ship in a town.
    virtual void TownRepairCost(std::uint8_t town, std::uint16_t ship, std::int32_t& price,
                                std::uint32_t& days) const = 0;

    virtual std::uint16_t TraderCount() const = 0;
    virtual std::uint32_t TraderFlags(std::uint16_t trader) const = 0;
    virtual std::uint16_t TraderFirstConvoy(std::uint16_t trader) const = 0;
    virtual bool TraderKnowsTown(std::uint16_t trader, std::uint8_t town) const = 0;
    virtual std::uint8_t TraderNation(std::uint16_t trader) const = 0;
    virtual std::int32_t TraderMoney(std::uint16_t trader) const = 0;

    // Convoys: the slots of the convoy table and the convoy fields the sea objects read.
    virtual std::uint16_t ConvoyTableSize() const = 0;
    virtual SeaObject* Convoy(std::uint16_t index) = 0;
    virtual std::uint8_t KonvoiState(const SeaObject& konvoi) const = 0;
    virtual std::uint8_t KonvoiKind(const SeaObject& konvoi) const = 0;
    virtual std::uint8_t KonvoiOwner(const SeaObject& konvoi) const = 0;
    virtual std::uint16_t KonvoiIndex(const SeaObject& konvoi) const = 0;
    virtual std::uint8_t KonvoiFlagNation(const SeaObject& konvoi) const = 0;
    virtual void KonvoiRecomputeArrival(SeaObject& konvoi) = 0;
    // The convoy marks itself and what it sees.
    virtual void KonvoiMarkSight(SeaObject& konvoi) = 0;
    virtual void KonvoiAddWeapons(SeaObject& konvoi, std::uint32_t stock, std::int32_t amount) = 0;
    virtual std::uint32_t KonvoiRepairEndTime(const SeaObject& konvoi) const = 0;

    virtual bool StormPosition(std::uint16_t storm, SeaPoint& out) const = 0;
    // The end time held by the first queued world event of a type whose ship parameter is the ship, 0 when none.
    virtual std::uint32_t FindShipEventTime(std::uint32_t eventType, std::uint16_t ship) const = 0;
    virtual void IssueCommand(std::uint32_t type, std::uint32_t arg1, std::uint32_t arg2, std::uint32_t arg3,
                              std::uint32_t arg4) = 0;
};

namespace NSeaWorld
{
namespace Detail
{
// The world Get answers, set on its first use and by Install: every sea object asks for it on every step.
extern ISeaWorld* current;
ISeaWorld& Resolve();
} // namespace Detail

// The installed world; without one, the game's World, with the one navigation data of the process.
inline ISeaWorld& Get()
{
    if (ISeaWorld* world = Detail::current) [[likely]]
        return *world;
    return Detail::Resolve();
}
// Installs a world (nullptr returns to the empty sea); returns the one installed before.
ISeaWorld* Install(ISeaWorld* world);

inline std::uint8_t TownCount()
{
    return Get().TownCount();
}
inline SeaPoint TownPosition(std::uint32_t town)
{
    return Get().TownPosition(static_cast<std::uint8_t>(town));
}
CNavData& Nav();
} // namespace NSeaWorld
