/*
 * Tallies how often each face fell, names the hand from that tally and turns the hand into money,
 * keeping no state.
 */
#include "TavernDice.h"

std::uint8_t EvaluateDiceHand(const DiceFaces& faces)
{
    std::array<int, 7> count{};
    for (const std::uint8_t face : faces)
    {
        if (face >= 1 && face <= 6)
            ++count[face];
    }
    constexpr int FullHouse = 10;
    int best = 0;
    unsigned singles = 0;
    for (unsigned face = 1; face <= 6; ++face)
    {
        const int c = count[face];
        // Faces rise, so 2,2,5,5,5 meets its pair first and 2,2,2,5,5 its triple; both must match.
        if ((c == 2 && best == 3) || (c == 3 && best == 2))
        {
            best = FullHouse;
            continue;
        }
        if (c == 1)
            singles |= 1u << (face - 1);
        if (c >= 2 && best < c)
            best = c;
    }
    // Bit 0 stands for face 1: 0x1F is 1 to 5, 0x3E is 2 to 6.
    if (singles == 0x1F || singles == 0x3E)
        return 5;
    switch (best)
    {
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case FullHouse:
        return 6;
    default:
        return 0;
    }
}

std::int32_t DicePayout(std::uint8_t hand, std::int32_t bet, std::int32_t stake)
{
    switch (hand)
    {
    case 2:
        return stake;
    case 3:
    case 5:
    case 6:
        return 2 * stake;
    case 4:
        return 3 * stake;
    default:
        // The first roll already took the bet, so losing a doubled 100 costs only 100 - 200 = -100
        // more.
        return bet - stake;
    }
}
