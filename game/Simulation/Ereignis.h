#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// World event types (the type word of an entry).
enum : std::uint16_t
{
    EREIGNIS_AKTIVIERE_KONVOI = 0,
    EREIGNIS_NATION_AI_SHIP_CONTROL = 1,
    EREIGNIS_NATION_AI_MANUFACTURE_CONTROL = 2,
    EREIGNIS_NATION_AI_TRANSPORT_CONTROL = 3,
    EREIGNIS_SYSTEM_CONTROL = 4,
    EREIGNIS_GOVERNOR_AI_MISSION_CREATE = 5,
    EREIGNIS_MISSION_EVENT = 7,
    EREIGNIS_WORLD_BUCCANEER_CHECK = 8,
    EREIGNIS_TRADER_AI_LICENCE_TRANSFER_CHECK = 9,
    EREIGNIS_LOAN_PAYOFF = 10,
    EREIGNIS_MISSION_CREATE_GLOBAL = 11,
    EREIGNIS_NATION_AI_SHIP_CREATE = 12,
    EREIGNIS_SETTLERSHOME = 13,
    EREIGNIS_DEAKTIVIERE_SUCHE = 14,
    EREIGNIS_WORLD_PIRATE_CHECK = 15,
    EREIGNIS_WORLD_UNIQUE_PIRATE_CHECK = 16,
    EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE = 17,
    EREIGNIS_WORLD_CAPTAIN_LEVELUP = 18,
    EREIGNIS_WORLD_DEL_TAVERN_CAPTAINS = 19,
    EREIGNIS_TOWN_CELEBRATION = 20,
    EREIGNIS_MISSION_ACTIVATE = 21,
    EREIGNIS_WORLD_UPDATE_PLAYER_PIRATES = 22,
    EREIGNIS_REPARIEREKONVOI = 23,
    EREIGNIS_NEUERSTURM = 24,
    EREIGNIS_CONTROLPIRATE = 25,
    EREIGNIS_RESETSTADTSITUATION = 26,
    EREIGNIS_CONTROLEREIGNIS = 27,
    EREIGNIS_NPC_ENDDATE = 28,
    EREIGNIS_DUMMYBATTLE = 29,
    EREIGNIS_WORLD_CHOOSE_TREASURE_FLEET = 30,
    EREIGNIS_SPIELENDE = 31,
    EREIGNIS_TO_EUROPE = 32,
    EREIGNIS_CREATEPEACE = 33,
    EREIGNIS_WORLD_PIRATE_DELETE = 34,
    EREIGNIS_EMPTY_CONVOY = 35,
    EREIGNIS_FREIBEUTER_PATROILLE = 36,
    EREIGNIS_SHIP_REPAIR = 37,
    EREIGNIS_WORLD_CREATE_TREASURE_FLEET = 38,
    EREIGNIS_WORLD_NEWS = 39,
    EREIGNIS_TYPE_COUNT = 40,
    EREIGNIS_NONE = 65535
};

// One entry of the world event queue: when it is due, where the chain goes on, what it is and its parameters.
// Multi-byte parameters are little-endian from the byte given.
struct CEreignis
{
    static constexpr std::size_t ParameterCount = 16;
    static constexpr std::uint32_t SaveSize = 24;
    static constexpr std::uint32_t FreeTime = 0xFFFFFFFF;
    static constexpr std::uint8_t FreeByte = 5;

    // A free or freshly taken entry.
    void Reset();

    std::uint8_t GetU8(std::size_t at) const { return at < ParameterCount ? parameters[at] : 0; }
    std::uint16_t GetU16(std::size_t at) const;
    std::uint32_t GetU32(std::size_t at) const;
    void SetU8(std::size_t at, std::uint8_t value);
    void SetU16(std::size_t at, std::uint16_t value);
    void SetU32(std::size_t at, std::uint32_t value);

    // The convoy an entry of this type works on, 65535 for a type that names none.
    std::uint16_t GetConvoy() const;

    friend bool operator==(const CEreignis&, const CEreignis&) = default;

    std::uint32_t due = FreeTime;
    std::uint16_t next = 65535;
    std::uint16_t type = EREIGNIS_NONE;
    std::array<std::uint8_t, ParameterCount> parameters{FreeByte, FreeByte, FreeByte, FreeByte, FreeByte, FreeByte,
                                                        FreeByte, FreeByte, FreeByte, FreeByte, FreeByte, FreeByte,
                                                        FreeByte, FreeByte, FreeByte, FreeByte};
};
