// The tavern's dice as every machine scores them: the hand five dice show and what a game pays at its end.
#include "TavernDice.h"

#include <gtest/gtest.h>

namespace
{
TEST(TavernDice, HandsOfFiveDice)
{
    const struct
    {
        DiceFaces faces;
        std::uint8_t hand;
    } hands[] = {
        {{3, 3, 3, 5, 5}, 6}, {{5, 5, 3, 3, 3}, 6}, {{2, 2, 6, 6, 6}, 6}, {{1, 2, 3, 4, 5}, 5},
        {{6, 4, 2, 5, 3}, 5}, {{1, 2, 3, 4, 6}, 0}, {{4, 4, 4, 4, 4}, 4}, {{4, 4, 4, 4, 1}, 3},
        {{4, 4, 4, 1, 2}, 2}, {{4, 4, 1, 1, 2}, 0}, {{6, 6, 1, 2, 3}, 0}, {{1, 3, 5, 2, 6}, 0},
    };
    for (const auto& h : hands)
        EXPECT_EQ(EvaluateDiceHand(h.faces), h.hand)
            << int{h.faces[0]} << int{h.faces[1]} << int{h.faces[2]} << int{h.faces[3]} << int{h.faces[4]};
}

TEST(TavernDice, WhatAGamePays)
{
    const struct
    {
        std::uint8_t hand;
        std::int32_t bet, stake, payout;
    } games[] = {
        // A full house on a stake of 100 leaves the player 100 richer; three of a kind gives the stake back.
        {6, 100, 100, 200}, {2, 100, 100, 100}, {0, 100, 100, 0},
        {5, 300, 300, 600}, {3, 300, 300, 600}, {4, 300, 300, 900},
        // After doubling, nothing costs a further bet, and a hand pays on the doubled stake.
        {0, 300, 600, -300}, {2, 300, 600, 600}, {4, 300, 600, 1800},
    };
    for (const auto& g : games)
        EXPECT_EQ(DicePayout(g.hand, g.bet, g.stake), g.payout) << int{g.hand} << " " << g.stake;
}
} // namespace
