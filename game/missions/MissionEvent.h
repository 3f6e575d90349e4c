#pragma once

#include <array>
#include <cstdint>

// Mission event bits of a world event record (kind 8).
constexpr std::uint32_t EVENT_DAILY_FLAG = 0x4000000;

// The record handed to a mission instance: word 0 the record kind, word 1 the event bits, then the values.
struct MissionEvent
{
    static constexpr std::uint32_t KindDealCompleted = 6;
    static constexpr std::uint32_t KindWorldEvent = 8;

    std::array<std::uint32_t, 17> words{};
};
