#pragma once

#include <array>
#include <cstdint>

// Mission event bits of a world event record (kind 8). The convoy bits live beside the convoy (Konvoi.h), the
// town-building bit beside the watch events (WatchEvents.h).
constexpr std::uint32_t EVENT_CONVOY_BOARDED = 0x4;
constexpr std::uint32_t EVENT_CONVOY_DEFEATED = 0x8;
constexpr std::uint32_t EVENT_SEAMARKER_TRIGGER = 0x100;
constexpr std::uint32_t EVENT_TOWN_TAKEOVER = 0x200;
constexpr std::uint32_t EVENT_TOWN_FOUND = 0x800;
// A trader starts to talk to the person that offers the instance (the person, the trader).
constexpr std::uint32_t EVENT_NPC_TALK = 0x4000;
constexpr std::uint32_t EVENT_NPC_DESTROY = 0x10000;
constexpr std::uint32_t EVENT_NPC_FEEDBACK = 0x20000;
constexpr std::uint32_t EVENT_NPC_TOPIC_PCR = 0x40000;
constexpr std::uint32_t EVENT_TRADER_LEVELUP = 0x80000;
constexpr std::uint32_t EVENT_MISSION_NOTIFY = 0x100000;
constexpr std::uint32_t EVENT_ENTER_TOWN = 0x200000;
constexpr std::uint32_t EVENT_SCHEDULED_EVENT = 0x1000000;
constexpr std::uint32_t EVENT_SEABATTLE_END = 0x2000000;
constexpr std::uint32_t EVENT_DAILY_FLAG = 0x4000000;

// The record handed to a mission instance: word 0 the record kind, word 1 the event bits, then the values.
struct MissionEvent
{
    static constexpr std::uint32_t KindDealCompleted = 6;
    static constexpr std::uint32_t KindEndDate = 7;
    static constexpr std::uint32_t KindWorldEvent = 8;

    std::array<std::uint32_t, 17> words{};
};
