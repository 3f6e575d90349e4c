/*
 * Turns world records into small values for display: figures of a ship or captain, a convoy's crew
 * limit and its name entry. The functions that take a record pointer answer 0 for null, so a
 * caller needs no check of its own. Only the crew limit goes from record to record, along the
 * convoy's chain of ships.
 */
#include "InGameFunctions.h"

#include "Captain.h"
#include "Konvoi.h"
#include "Namensregister.h"
#include "Schiff.h"
#include "World.h"

#include <algorithm>
#include <array>

namespace
{
// By ship type: the cannons of a full ship and the most sailors it carries.
constexpr std::array<std::uint8_t, 12> kFullCannons = {8, 14, 16, 20, 16, 28, 36, 40, 46, 50, 10, 40};
constexpr std::array<std::uint16_t, 12> kMaxCrew = {30, 40, 50, 60, 80, 100, 120, 140, 160, 200, 100, 140};
} // namespace

std::int32_t RoundUpToTen(std::int32_t v)
{
    // 41 gives 51 / 10 * 10 = 50. Without the test, 40 would become 50 as well.
    return v % 10 == 0 ? v : (v + 10) / 10 * 10;
}

std::uint8_t GetConvoyStatusByte(const CKonvoi* convoy)
{
    return convoy ? convoy->condition : 0;
}

std::uint8_t GetShipFillLevel(const CSchiff* ship)
{
    if (!ship || ship->type >= kFullCannons.size())
        return 0;
    const std::uint32_t full = kFullCannons[ship->type];
    const std::uint32_t value = ship->cannons;
    if (value == full)
        return 4;
    // The scale below adds 1 so that a single cannon does not look like none, which is why zero is
    // answered here: 1 of 8 gives 4 / 8 + 1 = 1, and 3 of 8 give 12 / 8 + 1 = 2.
    if (value == 0)
        return 0;
    // More than the type carries still shows as full.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(value * 4 / full + 1, 4));
}

std::int32_t GetPercentOfMaximum(const CSchiff* ship)
{
    if (!ship || ship->maxHull == 0)
        return 0;
    // The product is formed in 64 bits so that it cannot overflow; the fraction is cut off, so 50
    // of 120 gives 41.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(ship->hull) * 100 / ship->maxHull);
}

SConvoyNameEntry GetConvoyNameEntry(std::uint16_t convoy, std::uint32_t nameKind)
{
    SConvoyNameEntry entry;
    entry.convoy = convoy;
    CNamensregister::Get().FormatName(nameKind != 0, convoy, entry.name);
    return entry;
}

std::uint32_t GetConvoyMaxCrewByIndex(std::uint16_t convoy)
{
    const CKonvoi* k = World::GetLiveKonvoi(convoy);
    if (!k)
        return 0;
    std::uint32_t crew = 0;
    // The chain ends at an index that names no ship; a broken chain cannot run for ever.
    std::uint16_t ship = k->firstShip;
    for (std::uint32_t steps = 0; steps < World::GetSchiffTableSize(); ++steps)
    {
        const CSchiff* s = World::GetLiveSchiff(ship);
        if (!s)
            break;
        // A type outside the table adds nothing, but its link is still followed. Types 0 and 4
        // together give 30 + 80 = 110.
        if (s->type < kMaxCrew.size())
            crew += kMaxCrew[s->type];
        ship = s->next;
    }
    return crew;
}

std::uint32_t GetThreeByteRating(const CCaptain* captain)
{
    if (!captain)
        return 0;
    // Only the low eight bits of the sum are kept, which bounds the rating at 255 * 4 / 15 = 68.
    const auto sum = static_cast<std::uint8_t>(captain->skill2 + captain->skill0 + captain->skill1);
    return sum * 4u / 15u;
}

void CopyWideChars(char16_t* destination, const char16_t* source, std::size_t count)
{
    // The count is in 16-bit units and no terminator is added; the destination must have room for
    // all of them.
    std::copy_n(source, count, destination);
}
