#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The ship transfer page: two lists of ship entries (side 0 and side 1) between which the player drags ships,
// each side with a convoy name and a captain field. The entries are records of the screen.
class CSchiffsTransferScreen : public ScreenController
{
public:
    explicit CSchiffsTransferScreen(int argument = 1);

    // "Schiffstransfer_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // A side other than 0 is side 1.
    void AddShip(std::uint32_t side, std::uint16_t ship);
    // Its entry leaves whichever side holds it.
    void RemoveShip(std::uint16_t ship);
    const std::vector<std::uint16_t>& GetShips(std::uint32_t side) const { return m_ships[side != 0 ? 1 : 0]; }
    void SetConvoyName(std::uint32_t side, const std::u16string& name) { m_names[side != 0 ? 1 : 0] = name; }
    const std::u16string& GetConvoyName(std::uint32_t side) const { return m_names[side != 0 ? 1 : 0]; }
    void ShowCaptain(std::uint32_t side, bool shown) { m_captainShown[side != 0 ? 1 : 0] = shown; }
    bool IsCaptainShown(std::uint32_t side) const { return m_captainShown[side != 0 ? 1 : 0]; }
    void SetMode(std::int32_t mode) { m_mode = mode; }
    std::int32_t GetMode() const { return m_mode; }

    // (ship, direction: 0 from side 0 to side 1): an entry dropped on the other list.
    SigC::Signal2<void, std::uint16_t, std::uint8_t> shipMoved;
    // (ship dropped, ship it was dropped on, 0 when the dropped one came from side 1).
    SigC::Signal3<void, std::uint16_t, std::uint16_t, std::uint8_t> shipsSwapped;

private:
    std::array<std::vector<std::uint16_t>, 2> m_ships;
    std::array<std::u16string, 2> m_names;
    std::array<bool, 2> m_captainShown{true, true};
    std::int32_t m_mode = -1;
};
