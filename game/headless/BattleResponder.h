#pragma once

#include <cstdint>

// Answers, for the local player who has no screens, every question a battle of the player's house asks: at a
// town's entrance it enters the harbour; at sea it fights, leads with the convoy's first ship, lets the computer
// steer every ship and takes the first choice of every result and capture question. One answer per state of each
// battle, given as the battle commands a player would give; it counts the battles that came to a fight.
class SeaBattle;

class CBattleResponder
{
public:
    // After each pump: looks at the local trader's battle and issues the answer to its state.
    void Answer(std::uint32_t localTrader);

    std::uint32_t GetBattlesFought() const { return m_battlesFought; }

private:
    // What tells one battle from the next in the same slot.
    struct SBattleKey
    {
        std::uint16_t slot = 0xFFFF;
        const SeaBattle* battle = nullptr;
        std::uint16_t parties[2] = {0xFFFF, 0xFFFF};
        std::uint8_t town = 0xFF;
        bool operator==(const SBattleKey& other) const
        {
            return slot == other.slot && battle == other.battle && parties[0] == other.parties[0] &&
                   parties[1] == other.parties[1] && town == other.town;
        }
    };

    SBattleKey m_answered;
    std::uint8_t m_answeredState = 0xFF;
    bool m_counted = false;
    std::uint32_t m_battlesFought = 0;
};
