#pragma once

#include <cstdint>

class CByteReader;
class CByteWriter;

// Bits of CCaptain::flags.
enum : std::uint16_t
{
    CAPTAIN_FLAG_FIXED = 0x1,   // fixed name and skills: the captains of pirate convoys
    CAPTAIN_FLAG_MISSION = 0x2, // the captain of a player's pirate convoy
};

// A captain record of the world's captain table. A captain commands a convoy, waits in a town's tavern or travels
// as a captive aboard the convoy that beat his own; place and the chain that holds him always agree.
class CCaptain
{
public:
    static constexpr std::uint32_t SaveSize = 25;
    static constexpr std::uint16_t Nowhere = 65535;
    static constexpr std::uint16_t InTown = 0x8000;
    static constexpr std::uint16_t MaxTradeExperience = 400;

    CCaptain() { Reset(); }

    // Every field but the slot's own index.
    void Reset();

    std::uint32_t GetSaveSize() const { return SaveSize; }
    void Save(CByteWriter& out) const;
    // The section version is not needed: the record has been the same in every version.
    void Load(CByteReader& in, std::uint32_t version);

    // Whether the captain of a convoy of that kind takes his names from the name registry.
    static bool KindNeedsRegistry(std::uint8_t kind);
    // The captain of a new convoy. The callers pass kind 3 for a convoy whose flag word has bit 8 set.
    void InitForConvoy(std::uint8_t convoyKind, std::uint8_t nation);
    // Tavern and mission captains; a name pair of 65535 picks a name of the nation.
    void InitRandom(std::uint32_t level, std::uint32_t nation, std::uint16_t namePair);

    std::uint16_t GetConvoy() const { return (place & InTown) == 0 ? place : Nowhere; }
    std::uint8_t GetTown() const { return (place & InTown) != 0 ? static_cast<std::uint8_t>(place) : 255; }
    // Both refuse unless the captain is nowhere: a move first sets place to Nowhere.
    void SetTown(std::uint32_t town);
    void SetConvoy(std::uint32_t convoy);

    std::uint32_t GetWage() const;
    std::uint32_t GetSharePercent() const;
    std::uint32_t GetLevel() const { return skill0 + skill1 + skill2; }
    void AddTradeExperience();
    void AddSkill(std::uint32_t which, std::int32_t delta);
    void SetNamePair(std::uint16_t pair);

    std::uint16_t index = 65535;
    std::uint16_t next = 65535;
    std::uint16_t place = Nowhere;
    std::uint8_t skill2 = 0;
    std::uint8_t skill0 = 0; // trading
    std::uint8_t skill1 = 0;
    std::uint8_t firstName = 255;
    std::uint8_t familyName = 255;
    std::uint32_t date = 0xFFFFFFFF;
    std::uint16_t pendingEvent = 65535;
    std::uint8_t nation = 255;
    std::uint16_t reserveWord = 0;
    std::uint16_t tradeExperience = 0;
    std::uint16_t flags = 0;
    std::uint8_t owner = 255;

private:
    void SetBirthDate(std::uint32_t draw);
};
