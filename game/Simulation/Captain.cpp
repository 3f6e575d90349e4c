/*
 * Fills, saves and places captain records. An initialiser first refuses a case that needs the name
 * registry, then resets the record and draws from the world's random generator for the birth date
 * and, in InitRandom, for the skills. Placing works through the one field place, which the setters
 * change only while the captain is nowhere. Wage and share are computed from the skills on demand.
 */
#include "Captain.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Konvoi.h"
#include "NotBuiltYet.h"
#include "SimRandom.h"
#include "World.h"

namespace
{
// Twenty years of 365 days, and the spread of up to ten more.
constexpr std::uint32_t TwentyYears = 3737600;
// 3737600 ticks over 7300 days make 512 ticks a day. The largest draw, 1023, adds 1866975 ticks,
// just short of ten years.
constexpr std::uint32_t AgeStep = 1825;

// The names of a nation's people come from the name registry, which this build does not have yet. The callers
// check before they draw, so that a refused initialiser leaves the record and the generator as they were.
[[noreturn]] void NoNameRegistry(const char* what)
{
    throw CNotBuiltYet(what);
}
} // namespace

bool CCaptain::KindNeedsRegistry(std::uint8_t kind)
{
    switch (kind)
    {
    case CONVOY_PLAYER:
    case CONVOY_AI_TRADER:
    case CONVOY_TRANSPORT:
    case CONVOY_TREASURE:
    case CONVOY_MISSION:
    case CONVOY_TOWN:
    case CONVOY_PLAYER_PIRATE:
    case CONVOY_BUCCANEER:
        return true;
    default:
        return false;
    }
}

void CCaptain::Reset()
{
    next = 65535;
    place = Nowhere;
    skill2 = 0;
    skill0 = 0;
    skill1 = 0;
    firstName = 255;
    familyName = 255;
    date = 0xFFFFFFFF;
    pendingEvent = 65535;
    nation = 255;
    reserveWord = 0;
    tradeExperience = 0;
    flags = 0;
    owner = 255;
}

// Load reads the fields in this same order. Their widths add up to SaveSize, so a new field
// changes all three.
void CCaptain::Save(CByteWriter& out) const
{
    out.U16(index);
    out.U16(next);
    out.U16(place);
    out.U8(skill2);
    out.U8(skill0);
    out.U8(skill1);
    out.U8(firstName);
    out.U8(familyName);
    out.U8(nation);
    out.U32(date);
    out.U16(pendingEvent);
    out.U8(owner);
    out.U16(reserveWord);
    out.U16(tradeExperience);
    out.U16(flags);
}

void CCaptain::Load(CByteReader& in, std::uint32_t /*version*/)
{
    // Checked first, so that a short record leaves the captain as he was.
    in.Require(SaveSize);
    index = in.U16();
    next = in.U16();
    place = in.U16();
    skill2 = in.U8();
    skill0 = in.U8();
    skill1 = in.U8();
    firstName = in.U8();
    familyName = in.U8();
    nation = in.U8();
    date = in.U32();
    pendingEvent = in.U16();
    owner = in.U8();
    reserveWord = in.U16();
    tradeExperience = in.U16();
    flags = in.U16();
}

void CCaptain::SetBirthDate(std::uint32_t draw)
{
    // If the clock is smaller than the age, the stored date wraps round in 32 bits.
    date = World::GetGameTime() - (draw & 1023) * AgeStep - TwentyYears;
}

void CCaptain::InitForConvoy(std::uint8_t convoyKind, std::uint8_t nationOfConvoy)
{
    if (KindNeedsRegistry(convoyKind))
        NoNameRegistry("CCaptain::InitForConvoy: the names of a captain (CNamensregister)");
    Reset();
    const std::uint32_t r = SimRandom::GetWorld().Next();
    SetBirthDate(r);
    nation = nationOfConvoy;
    // A unique pirate is known by his number among them, the one the convoy creation is about to count.
    if (convoyKind == CONVOY_UNIQUE_PIRATE)
        familyName = World::GetUPReportCount();
    if (convoyKind == CONVOY_PIRATE || convoyKind == CONVOY_UNIQUE_PIRATE)
    {
        flags |= CAPTAIN_FLAG_FIXED;
        skill0 = skill1 = skill2 = 4;
    }
}

void CCaptain::InitRandom(std::uint32_t level, std::uint32_t nationOfCaptain, std::uint16_t namePair)
{
    if (namePair == 65535)
        NoNameRegistry("CCaptain::InitRandom: a name of the nation (CNamensregister::PickPersonName)");
    // Three skills of at most 5 points each can hold no more than 15.
    if (level > 15)
        level = 15;
    if (nationOfCaptain >= 4)
        nationOfCaptain = 0;
    Reset();
    SimRandom& random = SimRandom::GetWorld();
    SetBirthDate(random.Next());

    std::uint8_t* candidates[3] = {&skill2, &skill0, &skill1};
    std::uint32_t count = 3;
    for (std::uint32_t point = 0; point < level && count > 0; ++point)
    {
        // The last remaining candidate is raised without a draw. Drawing there too would shift
        // every later number of the world's generator.
        const std::uint32_t pick = count >= 2 ? random.Next() % count : 0;
        if (++*candidates[pick] >= 5)
        {
            // A skill that reaches 5 leaves the list and the others close up in order, so no later
            // point is lost on it.
            for (std::uint32_t i = pick; i + 1 < count; ++i)
                candidates[i] = candidates[i + 1];
            --count;
        }
    }
    // The low byte is the family name and the high byte the first name: 0x0203 gives first name 2
    // and family name 3.
    familyName = static_cast<std::uint8_t>(namePair);
    firstName = static_cast<std::uint8_t>(namePair >> 8);
    nation = static_cast<std::uint8_t>(nationOfCaptain);
}

void CCaptain::SetTown(std::uint32_t town)
{
    // Nowhere also carries the InTown bit and reads as town 255, so this test relies on the town
    // count staying at or below 255.
    if (town >= World::GetTownCount() || GetTown() < World::GetTownCount() || GetConvoy() < World::GetKonvoiTableSize())
        return;
    place = static_cast<std::uint16_t>(InTown | town);
}

void CCaptain::SetConvoy(std::uint32_t convoy)
{
    if (convoy >= World::GetKonvoiTableSize() || GetTown() < World::GetTownCount() ||
        GetConvoy() < World::GetKonvoiTableSize())
        return;
    place = static_cast<std::uint16_t>(convoy);
}

std::uint32_t CCaptain::GetWage() const
{
    // Skills 4, 4 and 4 give (12 + 1) * 5 = 65.
    return ((skill0 + skill1 + skill2) % 256 + 1) * 5;
}

std::uint32_t CCaptain::GetSharePercent() const
{
    // Skill 3 with an odd index gives (10 - 3 - 1) * 5 = 30; for skills up to 5 the share runs
    // from 50 down to 20.
    return (10 - skill0 % 6 - (index & 1)) * 5;
}

void CCaptain::AddTradeExperience()
{
    if (tradeExperience < MaxTradeExperience && skill0 < 5)
        ++tradeExperience;
}

void CCaptain::AddSkill(std::uint32_t which, std::int32_t delta)
{
    std::uint8_t* skill = which == 0 ? &skill0 : which == 1 ? &skill1 : which == 2 ? &skill2 : nullptr;
    if (skill == nullptr)
        return;
    // A sum below zero wraps and shows in bit 0x10: 2 - 3 becomes 255 and ends as 0, while 2 + 4
    // is cut to 5. This holds for sums from -16 to 15.
    std::uint8_t value = static_cast<std::uint8_t>(*skill + delta);
    if ((value & 0x10) != 0)
        value = 0;
    else if (value > 5)
        value = 5;
    *skill = value;
}

void CCaptain::SetNamePair(std::uint16_t pair)
{
    firstName = static_cast<std::uint8_t>(pair >> 8);
    familyName = static_cast<std::uint8_t>(pair);
    if (firstName >= 111)
        firstName = 0;
    if (familyName >= 103)
        familyName = 0;
}
