/*
 * Holds the values of the ship types and the rules for a single ship: its save record, fitness to
 * sail, speed, nation, weapons and repair. Type-dependent rules go through TypeValues, and both
 * speed methods start from HullSpeedClass. Traders, towns, convoys and events are reached through
 * ISeaWorld, where an index at or beyond the table's size means that the ship has none.
 */
#include "Schiff.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Ereignis.h"
#include "SeaWorld.h"

namespace
{
// Indexed by the ship's type, which saves store as a number, so moving a row would change the
// ships of existing saves.
constexpr SchiffTypeValues TYPE_VALUES[SCHIFF_TYPE_COUNT] = {
    {5, 4, 30, 8, 10, 25, 0},       // Pinasse
    {5, 6, 40, 14, 11, 25, 1},      // Schaluppe
    {8, 6, 50, 16, 11, 40, 2},      // Brigg
    {8, 8, 60, 20, 12, 40, 3},      // Barke
    {12, 8, 80, 16, 10, 60, 4},     // Fleute
    {18, 10, 100, 28, 11, 90, 6},   // Fregatte
    {20, 10, 120, 36, 10, 100, 8},  // Karavelle
    {20, 10, 140, 40, 12, 100, 9},  // Karacke
    {24, 12, 160, 46, 13, 120, 10}, // Galeone
    {28, 14, 200, 50, 14, 140, 11}, // Linienschiff
    {20, 6, 100, 10, 11, 100, 5},   // Handelsfleute
    {18, 10, 140, 40, 12, 60, 7},   // Kriegsfregatte
    {20, 0, 0, 0, 4, 1, 0},         // Rettungsboot
    {8, 0, 0, 1, 0, 1, 5},          // Kanonenturm
};

constexpr std::uint16_t STATE_REPAIRS = 3;
constexpr std::uint16_t STATE_SEESCHLACHT = 11;
constexpr std::uint32_t CMD_SHIP_PAID_SERVICE = 33;
} // namespace

const SchiffTypeValues& CSchiff::TypeValues(std::uint8_t type)
{
    // An unknown type gets the values of entry 0, so callers can use the result without a check.
    return TYPE_VALUES[type < SCHIFF_TYPE_COUNT ? type : 0];
}

// Writes 33 bytes in the order Load reads them. The weapon units come last, so a record without
// them is simply one byte shorter.
void CSchiff::Save(CByteWriter& w) const
{
    w.U16(nextOfOwner);
    w.U16(next);
    w.U16(convoy);
    w.U8(owner);
    w.U8(town);
    w.U32(builtAt);
    w.U16(state);
    w.U8(type);
    w.U8(reserved);
    w.I32(maxHull);
    w.I32(hull);
    w.I32(sails);
    w.U8(cannons);
    w.U8(crew);
    w.U8(missionFlags);
    // Two flags share a byte: bit 0 for full cannons, bit 1 for full crew, so both set gives 3.
    w.U8(static_cast<std::uint8_t>((fullCannons ? 1 : 0) | (fullCrew ? 2 : 0)));
    w.U8(weaponUnits);
}

void CSchiff::Load(CByteReader& r, std::uint32_t version)
{
    const bool withWeaponUnits = version > LAST_VERSION_WITHOUT_WEAPON_UNITS;
    // The whole record or nothing: a short record leaves the ship as it was.
    r.Require(withWeaponUnits ? SAVE_SIZE : SAVE_SIZE - 1);
    nextOfOwner = r.U16();
    next = r.U16();
    convoy = r.U16();
    owner = r.U8();
    town = r.U8();
    builtAt = r.U32();
    state = r.U16();
    type = r.U8();
    reserved = r.U8();
    maxHull = r.I32();
    hull = r.I32();
    sails = r.I32();
    cannons = r.U8();
    crew = r.U8();
    missionFlags = r.U8();
    const std::uint8_t full = r.U8();
    fullCannons = (full & 1) != 0;
    fullCrew = (full & 2) != 0;
    weaponUnits = withWeaponUnits ? r.U8() : 0;
}

bool CSchiff::CanSail() const
{
    // The tenth is an integer division: with maxHull 105 a hull of 10 is enough.
    return crew >= TypeValues(type).minCrew && hull >= maxHull / 10;
}

std::uint32_t CSchiff::HullSpeedClass() const
{
    // Both sides are scaled in 64 bits, so large hulls cannot overflow. The bounds are exclusive:
    // 61 of 100 gives class 10, while 60 gives 600 > 600, which fails, and so class 9.
    const std::int64_t h = static_cast<std::int64_t>(hull) * 10;
    const std::int64_t m = maxHull;
    if (h > m * 6)
    {
        return 10;
    }
    if (h > m * 4)
    {
        return 9;
    }
    if (h > m * 2)
    {
        return 8;
    }
    return 7;
}

std::uint32_t CSchiff::GetSpeed() const
{
    std::uint32_t c = HullSpeedClass();
    if (state == STATE_SEESCHLACHT)
    {
        const std::int64_t s = static_cast<std::int64_t>(sails) * 100;
        const std::int64_t m = maxHull;
        if (s <= m * 75)
        {
            if (s > m * 50)
            {
                c = c < 9 ? 9 : c;
            }
            else if (s > m * 25)
            {
                c = c < 8 ? 8 : c;
            }
            else
            {
                c = s > 0 ? 7 : 6;
            }
        }
    }
    // The class counts tenths of the base speed and the result carries a factor of 256: base 10
    // gives 2560 in class 10 and 1792 in class 7.
    return TypeValues(type).speedBase * c * 256 / 10;
}

std::uint32_t CSchiff::GetDisplaySpeed() const
{
    switch (state)
    {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 12:
    case 13:
    case 14:
        return 0;
    default:
        // Adding 5 rounds to the nearest whole number: base 11 in class 8 gives 93 / 10 = 9. Sails
        // play no part here, even in the state where GetSpeed looks at them.
        return (TypeValues(type).speedBase * HullSpeedClass() + 5) / 10;
    }
}

// The first source that applies wins: the owning trader, then the convoy's flag if it is at most
// 4, then the convoy's owner. A ship without trader and convoy takes its town's nation; 4 is the
// answer when nothing else applies.
std::uint8_t CSchiff::GetNation() const
{
    ISeaWorld& world = NSeaWorld::Get();
    if (owner < world.TraderCount())
    {
        return world.TraderNation(owner);
    }
    SeaObject* konvoi = convoy < world.ConvoyTableSize() ? world.Convoy(convoy) : nullptr;
    if (!konvoi)
    {
        return town < world.TownCount() ? world.TownNation(town) : 4;
    }
    const std::uint8_t flag = world.KonvoiFlagNation(*konvoi);
    if (flag <= 4)
    {
        return flag;
    }
    const std::uint8_t konvoiOwner = world.KonvoiOwner(*konvoi);
    return konvoiOwner < world.TraderCount() ? world.TraderNation(konvoiOwner) : 4;
}

void CSchiff::AddWeaponUnits(std::uint8_t n)
{
    ISeaWorld& world = NSeaWorld::Get();
    SeaObject* konvoi = convoy < world.ConvoyTableSize() ? world.Convoy(convoy) : nullptr;
    if (!konvoi)
    {
        return;
    }
    const std::uint8_t room = static_cast<std::uint8_t>(255 - weaponUnits);
    // The ship's counter stops at 255, and the convoy is given only what the ship took: 250 units
    // plus 10 adds 5 to both.
    const std::uint8_t added = n < room ? n : room;
    weaponUnits = static_cast<std::uint8_t>(weaponUnits + added);
    world.KonvoiAddWeapons(*konvoi, 0, added);
}

void CSchiff::RollRandomAttribute()
{
    const std::uint32_t r = NSeaWorld::Get().NextRandom();
    // The percentage runs from 50 to 100: r = 25 gives 75, so a maxCrew of 20 becomes 15.
    crew = static_cast<std::uint8_t>(TypeValues(type).maxCrew * (r % 51 + 50) / 100);
}

void CSchiff::RequestRepair(std::uint16_t shipIndex) const
{
    ISeaWorld& world = NSeaWorld::Get();
    // Only a trader's ship that lies in a town, belongs to no convoy and is in state 0 can ask for
    // this.
    if (town >= world.TownCount() || owner >= world.TraderCount() || convoy < world.ConvoyTableSize() || state != 0)
    {
        return;
    }
    std::int32_t price = 0;
    std::uint32_t days = 0;
    world.TownRepairCost(town, shipIndex, price, days);
    if (world.TraderMoney(owner) < price)
    {
        return;
    }
    // Nothing is changed here; the order goes out as a command. Its third word packs ship, town
    // and owner: ship 5, town 2, owner 1 gives 0x01020005.
    world.IssueCommand(CMD_SHIP_PAID_SERVICE, static_cast<std::uint32_t>(price), days * 512,
                       shipIndex | (static_cast<std::uint32_t>(town) << 16) | (static_cast<std::uint32_t>(owner) << 24),
                       0);
}

std::uint32_t CSchiff::GetRepairEndTime(std::uint16_t shipIndex) const
{
    if (state != STATE_REPAIRS)
    {
        return 0;
    }
    ISeaWorld& world = NSeaWorld::Get();
    SeaObject* konvoi = convoy < world.ConvoyTableSize() ? world.Convoy(convoy) : nullptr;
    // A ship in a convoy shares the convoy's end time; one on its own is found by its repair
    // event.
    if (konvoi)
    {
        return world.KonvoiRepairEndTime(*konvoi);
    }
    return world.FindShipEventTime(EREIGNIS_SHIP_REPAIR, shipIndex);
}
