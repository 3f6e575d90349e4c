#pragma once

#include <cstdint>

// Answers, for the local player who has no screens, every question a battle of the player's house asks: it
// fights, leads with the convoy's first ship, lets the computer steer every ship and takes the first choice of
// every result and capture question. One answer per state of the battle, given as the battle commands a player
// would give; it counts the battles it has seen.
class CBattleResponder
{
public:
    // After each pump: looks at the local trader's battle and issues the answer to its state.
    void Answer(std::uint32_t localTrader);

    std::uint32_t GetBattlesSeen() const { return m_battlesSeen; }

private:
    std::uint16_t m_battle = 0xFFFF;
    std::uint16_t m_answeredBattle = 0xFFFF;
    std::uint8_t m_answeredState = 0xFF;
    std::uint32_t m_battlesSeen = 0;
};
