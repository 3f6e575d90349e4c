#pragma once

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

// Ship types; the names are the game's own.
enum : std::uint8_t
{
    SCHIFF_PINASSE = 0,
    SCHIFF_SCHALUPPE = 1,
    SCHIFF_BRIGG = 2,
    SCHIFF_BARKE = 3,
    SCHIFF_FLEUTE = 4,
    SCHIFF_FREGATTE = 5,
    SCHIFF_KARAVELLE = 6,
    SCHIFF_KARACKE = 7,
    SCHIFF_GALEONE = 8,
    SCHIFF_LINIENSCHIFF = 9,
    SCHIFF_HANDELSFLEUTE = 10,
    SCHIFF_KRIEGSFREGATTE = 11,
    SCHIFF_RETTUNGSBOOT = 12,
    SCHIFF_KANONENTURM = 13,
    SCHIFF_TYPE_COUNT = 14,
    SCHIFF_NONE = 255
};

// Constant values of one ship type.
struct SchiffTypeValues
{
    std::uint8_t hullFactor;
    std::uint8_t minCrew;
    std::uint8_t maxCrew;
    std::uint8_t gunPorts;
    std::uint8_t speedBase;
    std::uint8_t capacityFactor;
    std::uint8_t rank;
};

// A ship record of the world's ship array, addressed by its 16-bit index.
class CSchiff
{
public:
    static constexpr std::size_t SAVE_SIZE = 33;
    // Records of save versions up to this one lack weaponUnits and are 32 bytes.
    static constexpr std::uint32_t LAST_VERSION_WITHOUT_WEAPON_UNITS = 23;

    // The values of a type; an unknown type yields the Pinasse's values so no lookup reads past the table.
    static const SchiffTypeValues& TypeValues(std::uint8_t type);

    std::size_t GetSaveSize() const { return SAVE_SIZE; }
    void Save(CByteWriter& w) const;
    void Load(CByteReader& r, std::uint32_t version);

    bool CanSail() const;
    // 1 holds the ship in place in a sea battle.
    std::uint8_t GetMissionFlags() const { return missionFlags; }
    std::uint32_t GetSpeed() const;
    std::uint32_t GetDisplaySpeed() const;
    std::uint8_t GetNation() const;
    void AddWeaponUnits(std::uint8_t n);
    void RollRandomAttribute();
    void RequestRepair(std::uint16_t shipIndex) const;
    std::uint32_t GetRepairEndTime(std::uint16_t shipIndex) const;

    std::uint32_t builtAt = 0;
    std::int32_t maxHull = 0; // 16.16, hull points in the upper half
    std::int32_t hull = 0;
    std::int32_t sails = 0;
    std::uint16_t nextOfOwner = 65535;
    std::uint16_t next = 65535;
    std::uint16_t convoy = 65535;
    std::uint16_t state = 0;
    std::uint8_t type = SCHIFF_NONE;
    std::uint8_t reserved = 0;
    std::uint8_t owner = 255;
    std::uint8_t town = 255;
    std::uint8_t cannons = 0;
    std::uint8_t crew = 0;
    bool fullCannons = false;
    bool fullCrew = false;
    std::uint8_t weaponUnits = 0;
    std::uint8_t missionFlags = 0;

private:
    std::uint32_t HullSpeedClass() const;
};
