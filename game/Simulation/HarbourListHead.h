#pragma once

#include "SeaObject.h"

// Head of the list of convoys lying in a harbour.
class HarbourListHead : public SeaObject
{
public:
    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    // A head that is asked to act at sea only leaves its list.
    void TickAtSea() override { Unlink(); }
    void OnRouteEnd() override { Unlink(); }

    void Reset();
    void TickAll();
};

extern HarbourListHead g_HarbourList;
