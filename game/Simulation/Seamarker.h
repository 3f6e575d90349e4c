#pragma once

#include "NotBuiltYet.h"
#include "SeaObject.h"

#include "SigC.h"

#include <cstdint>

// A point on the sea chart that reacts when a convoy reaches it; the world keeps them in a pool.
class CSeamarker : public SeaObject
{
public:
    CSeamarker() = default;
    ~CSeamarker() override = default;

    void TickInHarbour() override {}
    std::uint16_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override { throw CNotBuiltYet("CSeamarker::TickAtSea"); }
    void OnRouteEnd() override {}

    std::uint8_t kind = 0;
    std::uint16_t nextMarker = 65535;
    std::uint16_t id = 65535;
};

// Carry a marker id to the sea chart.
extern SigC::Signal1<void, std::uint16_t> SeamarkerShown;
extern SigC::Signal1<void, std::uint16_t> SeamarkerHidden;
