#pragma once

#include "SigC.h"

#include <cstdint>

// The seventeen signals through which the world tells the in-game interface of its changes, in the world's
// order. Nothing emits 8, 9, 10 and 15; the interface still connects to some of them.
struct WorldSignals
{
    SigC::Signal1<void, std::uint8_t> marriage;                                          // 1: a town
    SigC::Signal_ autoRouteNotify;                                                       // 2
    SigC::Signal1<void, std::uint16_t> stormShown;                                       // 3: a storm
    SigC::Signal1<void, std::uint16_t> stormMoved;                                       // 4
    SigC::Signal1<void, std::uint16_t> stormHidden;                                      // 5
    SigC::Signal1<void, std::uint16_t> konvoiDeleted;                                    // 6: the convoy slot now free
    SigC::Signal1<void, std::uint8_t> townSituationChanged;                              // 7: a town
    SigC::Signal1<void, std::uint32_t> unused8;                                          // 8
    SigC::Signal1<void, std::uint32_t> unused9;                                          // 9
    SigC::Signal1<void, std::uint32_t> unused10;                                         // 10
    SigC::Signal1<void, std::uint8_t> homeTownSet;                                       // 11: a town
    SigC::Signal1<void, std::uint32_t> traderEnteredTown;                                // 12
    SigC::Signal2<void, std::uint32_t, std::uint32_t> konvoiChanged;                     // 13
    SigC::Signal3<void, std::uint16_t, std::uint16_t, std::uint16_t> seaBattleConcluded; // 14: battle, winner, prize
    SigC::Signal1<void, std::uint32_t> unused15;                                         // 15
    SigC::Signal2<void, std::uint32_t, std::uint32_t> autoRouteCreated;                  // 16
    SigC::Signal3<void, std::uint16_t, std::uint16_t, std::uint8_t> ammunitionChanged;   // 17: battle, ship, shot kind
};
