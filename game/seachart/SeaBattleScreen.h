#pragma once

#include "ScreenController.h"

#include <cstdint>

// The screen of the 3D sea battle: it stands between the battle view and the in-game controller. The view
// drawable comes with the battle view; until then the screen has no drawable and keeps its input flag and the
// battle ship the controller selects.
class CSeaBattleScreen : public ScreenController
{
public:
    explicit CSeaBattleScreen(int argument = 1);

    void SetInputEnabled(bool enabled) { m_input = enabled; }
    bool IsInputEnabled() const { return m_input; }
    // 0xFFFF for none.
    void SetSelectedShip(std::uint16_t ship) { m_selectedShip = ship; }
    std::uint16_t GetSelectedShip() const { return m_selectedShip; }

private:
    bool m_input = true;
    std::uint16_t m_selectedShip = 0xFFFF;
};
