#pragma once

#include "NotBuiltYet.h"
#include "SeaObject.h"

#include <array>
#include <cstdint>

// Convoy kinds (the kind byte); the names are the game's own.
enum : std::uint8_t
{
    CONVOY_NONE = 0,
    CONVOY_PLAYER = 1,
    CONVOY_AI_TRADER = 2,
    CONVOY_PIRATE = 3,
    CONVOY_BUCCANEER = 4,
    CONVOY_UNIQUE_PIRATE = 5,
    CONVOY_TRANSPORT = 6,
    CONVOY_TREASURE = 7,
    CONVOY_PLAYER_PIRATE = 8,
    CONVOY_MISSION = 9,
    CONVOY_CLONE = 10,
    CONVOY_TOWN = 11
};

// Convoy states (the state byte); a cleared convoy has 255.
enum : std::uint8_t
{
    WARTEND = 0,
    AUF_SEE = 9,
    INSEL = 13,
    INSELREP = 14,
    KONVOI_STATE_CLEARED = 255
};

enum : std::uint32_t
{
    KONVOI_FLAG_OWNER_CLASS_8 = 0x100,
    KONVOI_FLAG_SPLIT_OFF = 0x400,
    KONVOI_FLAG_MISSION_MADE = 0x1000
};

// A group of ships under one owner, addressed by its index in the world's convoy table. This build holds the
// fields the world's tables and chains use.
class CKonvoi : public SeaObject
{
public:
    static constexpr int WareCount = 20;
    static constexpr int WeaponCount = 6;

    CKonvoi() = default;
    ~CKonvoi() override = default;

    // Back to the empty state when the world deletes the convoy.
    void Clear()
    {
        firstShip = nextOfOwner = pendingEvent = captain = 0xFFFF;
        owner = town = state = stateCounter = 255;
        kind = flagNation = destinationTown = 255;
        hostility = 0;
        flags = 0;
        firstCaptive = 0xFFFF;
        lastTown = 255;
        weapons = {};
    }

    std::uint8_t GetOwner() const { return owner; }
    std::uint32_t GetFlags() const { return flags; }

    void TickInHarbour() override { throw CNotBuiltYet("CKonvoi::TickInHarbour"); }
    std::uint16_t GetSpeed() override { throw CNotBuiltYet("CKonvoi::GetSpeed"); }
    void HitByStorm(std::uint16_t, std::uint32_t) override { throw CNotBuiltYet("CKonvoi::HitByStorm"); }
    bool IsKonvoi() const override { return true; }
    void TickAtSea() override { throw CNotBuiltYet("CKonvoi::TickAtSea"); }
    void OnRouteEnd() override { throw CNotBuiltYet("CKonvoi::OnRouteEnd"); }

    std::uint32_t autoRouteSum1 = 0;
    std::uint32_t autoRouteSum2 = 0;
    std::uint32_t autoRouteStart = 0;
    std::uint16_t autoorder = 0xFFFF;
    std::uint16_t captain = 0xFFFF;
    std::uint16_t index = 0xFFFF;
    std::uint16_t pendingEvent = 0xFFFF;
    std::uint16_t nextInTown = 0xFFFF;
    std::uint16_t firstShip = 0xFFFF;
    std::uint16_t nextOfOwner = 0xFFFF;
    std::uint8_t owner = 255;
    std::uint8_t town = 255;
    std::uint8_t state = 255;
    std::uint8_t stateCounter = 255;
    std::uint8_t hostility = 0;
    std::uint8_t kind = 255;
    std::uint8_t flagNation = 255;
    std::uint8_t destinationTown = 255;
    std::array<std::int32_t, WeaponCount> weapons{};
    std::array<std::int16_t, 2> homePoint{};
    std::uint16_t firstCaptive = 0xFFFF;
    std::uint32_t flags = 0;
    std::uint8_t lastTown = 255;
};
