#pragma once

#include "ScreenController.h"

#include <cstdint>

// The cannon bars of a town battle over the battle view. The bars come with the battle's result screens; until
// then the screen keeps the battle it shows and its per-frame update draws nothing.
class CTownBattleCanonInfoScreen : public ScreenController
{
public:
    explicit CTownBattleCanonInfoScreen(int argument = 1);

    void SetBattleNumber(std::uint16_t battle) { m_battle = battle; }
    std::uint16_t GetBattleNumber() const { return m_battle; }
    // Once a drawn frame of the battle view.
    void Update() {}

private:
    std::uint16_t m_battle = 0xFFFF;
};
