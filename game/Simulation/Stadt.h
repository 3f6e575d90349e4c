#pragma once

#include "NotBuiltYet.h"
#include "SeaObject.h"

#include <cstdint>

// A town, addressed by its index (at most 64). This build holds the fields the world's chains use.
class CStadt : public SeaObject
{
public:
    CStadt() = default;
    ~CStadt() override = default;

    // The town's step, once a day in its own slot of the day.
    void DailyUpdate() { throw CNotBuiltYet("CStadt::DailyUpdate"); }

    void TickInHarbour() override { throw CNotBuiltYet("CStadt::TickInHarbour"); }
    std::uint16_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}

    std::uint16_t firstKontor = 65535;
    std::uint8_t ownIndex = 255;
    std::uint8_t nextOfNation = 255;
    std::uint8_t nation = 255;
    std::uint16_t firstShip = 65535;
    std::uint16_t firstKonvoi = 65535;
};
