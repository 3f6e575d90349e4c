#pragma once

#include <array>
#include <cstdint>

// The five dice of the tavern's game, each face 1 to 6.
using DiceFaces = std::array<std::uint8_t, 5>;

// The hand the dice show: 6 full house, 5 straight, 4 five of a kind, 3 four of a kind, 2 three of a kind, 0
// nothing (one or two pairs included). A rank names a hand, it does not order them.
std::uint8_t EvaluateDiceHand(const DiceFaces& faces);

// What a game pays at its end: the hand's multiple of the stake, or for nothing bet − stake (0, or −bet after
// the stake was doubled).
std::int32_t DicePayout(std::uint8_t hand, std::int32_t bet, std::int32_t stake);
