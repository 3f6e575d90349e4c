#pragma once

#include "NotBuiltYet.h"
#include "SeaObject.h"

#include <cstdint>

// A storm on the sea chart, in the world's storm table.
class CUnwetter : public SeaObject
{
public:
    CUnwetter() = default;
    ~CUnwetter() override = default;

    // Sets the storm up from the storm command's arguments.
    void Init(std::uint16_t /*slot*/, const std::uint32_t* /*arguments*/) { throw CNotBuiltYet("CUnwetter::Init"); }

    void TickInHarbour() override {}
    std::uint16_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override { throw CNotBuiltYet("CUnwetter::TickAtSea"); }
    void OnRouteEnd() override {}

    std::uint16_t index = 65535;
};
