#pragma once

#include "ScreenController.h"

#include <cstdint>

// The log book's page of the player's treasure maps. The maps' pictures belong to the treasure-map widget; the
// page keeps whose maps it shows.
class CTreasureMapScreen : public ScreenController
{
public:
    static constexpr std::uint32_t NoTrader = 0xFFFFFFFF;

    explicit CTreasureMapScreen(int argument = 1);
    // "Treasure_Map_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    void ShowTreasureMaps(std::uint32_t trader) { m_trader = trader; }
    std::uint32_t GetTrader() const { return m_trader; }

private:
    std::uint32_t m_trader = NoTrader;
};
