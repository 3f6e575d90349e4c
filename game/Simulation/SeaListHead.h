#pragma once

#include "SeaObject.h"

// Head of the list of everything on the open sea: towns, convoys at sea, storms, markers, pirate islands.
class SeaListHead : public SeaObject
{
public:
    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}

    void Reset() { Unlink(); }
    void MoveAll();
    void UpdateVisibility();
};

extern SeaListHead g_SeaList;
