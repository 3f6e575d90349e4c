// Mission opcodes for convoys, ships and captains.
//
// Convoy, ship and captain fields the rows name by role, as the records hold them:
//
// | role                                | field                               |
// |-------------------------------------|-------------------------------------|
// | convoy byte C (203, 204)            | `kindArgument`                      |
// | convoy byte D (204)                 | `stateCounter`                      |
// | convoy byte B (339)                 | `destinationTown`                   |
// | convoy value, unsigned (277)        | `name`                              |
// | convoy value 2 and 3 (304, 306)     | `spareCannons`, `spareCrew`         |
// | convoy value 4 and 5 (405, 406)     | `foodDebt`, `rumDebt`               |
// | convoy word (321)                   | `treasure`                          |
// | convoy event (359)                  | `pendingEvent`                      |
// | state argument (205)                | `stateCounter` in states 6 and 7    |
// | ship: maximum and current condition | `maxHull`, `hull`                   |
// | ship flag byte (333, 364)           | `missionFlags`                      |
// | captain attributes 0, 1, 2          | `skill0`, `skill1`, `skill2`        |
// | captain name code                   | `familyName` (low), `firstName` (high) |
// | ship: the two per-ship marks        | `fullCannons`, `fullCrew`           |
// | convoy: raiding mark                | flag `KONVOI_FLAG_MISSION_RAIDER`   |
// | town: defence value (231)           | `strengthLevel` read as signed      |

#include "Captain.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "MissionTag.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SeaObject.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <climits>

namespace NMissionOpcodes
{
namespace
{
// Base price in thousands and condition scale by ship type, for opcode 283.
constexpr std::int64_t ConditionScale[SCHIFF_TYPE_COUNT] = {5, 5, 8, 8, 12, 18, 20, 20, 24, 28, 20, 18, 20, 8};

// Programs pass -1 for no convoy. The sign is tested before the cast, which would turn -1 into a
// huge index. ShipAt and CaptainAt follow the same rule.
CKonvoi* ConvoyAt(std::int32_t index)
{
    return index >= 0 ? World::GetLiveKonvoi(static_cast<std::uint32_t>(index)) : nullptr;
}

CSchiff* ShipAt(std::int32_t index)
{
    return index >= 0 ? World::GetLiveSchiff(static_cast<std::uint32_t>(index)) : nullptr;
}

CCaptain* CaptainAt(std::int32_t index)
{
    return index >= 0 ? World::GetLiveCaptain(static_cast<std::uint32_t>(index)) : nullptr;
}

// Byte fields use 255 for none, and the programs expect -1: 255 becomes -1, while values up to 127
// stay the same.
std::int32_t Signed8(std::uint32_t value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// Does for 16-bit indices what Signed8 does for bytes: 65535 becomes -1.
std::int32_t Signed16(std::uint32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// A ship's class for the comparisons of the missions: the merchant fleute counts as a Barke and the war frigate as
// a Karacke.
std::int32_t ShipClass(std::uint8_t type)
{
    if (type == SCHIFF_KRIEGSFREGATTE)
        return SCHIFF_KARACKE;
    if (type == SCHIFF_HANDELSFLEUTE)
        return SCHIFF_BARKE;
    return type;
}

// Visits the ships from firstShip until an index names no live ship. The next index is read after
// the step has run, so a step may change a ship's values but must not unlink or delete it. The
// step count ends a chain that loops.
template <class Step> void ForEachShip(const CKonvoi& convoy, Step step)
{
    std::uint32_t steps = 0;
    for (std::uint16_t s = convoy.firstShip; CSchiff* ship = World::GetLiveSchiff(s); s = ship->next)
    {
        if (++steps > World::GetSchiffTableSize())
            break;
        step(*ship);
    }
}

std::int32_t RandomConvoyOfTrader(std::int32_t index)
{
    const CHaendler* trader =
        index >= 0 && index < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(index)) : nullptr;
    if (trader == nullptr)
        return -1;
    // Two passes: the first counts the convoys, the second walks to the drawn one. With three
    // convoys the draw is 0, 1 or 2, and 0 means the head of the chain.
    std::uint32_t count = 0;
    for (std::uint16_t k = trader->firstKonvoi; const CKonvoi* c = World::GetLiveKonvoi(k); k = c->nextOfOwner)
        if (++count > World::GetKonvoiTableSize())
            break;
    // A trader without convoys: no convoy and no draw.
    if (count == 0)
        return -1;
    std::uint32_t steps = SimRandom::GetWorld().Next() % count;
    std::uint16_t k = trader->firstKonvoi;
    // No null test is needed: the walk goes fewer steps than the first pass counted, and each of
    // those convoys was live.
    while (steps-- > 0)
        k = World::GetLiveKonvoi(k)->nextOfOwner;
    return Signed16(k);
}

// The convoys on a next-of-owner chain from its head; a chain that comes round again is counted once through.
std::int32_t CountConvoysOnChain(std::uint16_t head)
{
    // The count stops at the size of the convoy table, which bounds the walk.
    std::int32_t count = 0;
    for (std::uint16_t k = head; const CKonvoi* c = World::GetLiveKonvoi(k); k = c->nextOfOwner)
        if (++count >= World::GetKonvoiTableSize())
            break;
    return count;
}

// Scans the whole ship table, with -1 standing for any nation or any type. A ship without a live
// convoy is left out even if both are -1, and the nation is that of the convoy's flag, not of the
// ship.
std::int32_t CountShipsOfKind(std::int32_t nation, std::int32_t type)
{
    std::int32_t count = 0;
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
    {
        const CSchiff* ship = World::GetLiveSchiff(s);
        const CKonvoi* convoy = ship != nullptr ? World::GetLiveKonvoi(ship->convoy) : nullptr;
        if (convoy != nullptr && (type == -1 || ship->type == type) && (nation == -1 || convoy->flagNation == nation))
            ++count;
    }
    return count;
}

Outcome ShipData(const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    const CSchiff* ship = ShipAt(a[0]);
    // The type indexes two tables below, so a type out of range is answered like a missing ship,
    // with -1 in all four results.
    if (ship == nullptr || ship->type >= SCHIFF_TYPE_COUNT)
        return put(a[1], -1)(a[2], -1)(a[3], -1)(a[4], -1);
    // The product passes 32 bits for every ship at full condition.
    const std::int64_t value = std::int64_t{CHaendler::ShipValueThousands[ship->type]} * ship->hull * 100 /
                               (ConditionScale[ship->type] * 65536);
    return put(a[1], ship->type)(a[2], ship->hull)(a[3], CSchiff::TypeValues(ship->type).speedBase)(
        a[4], static_cast<std::int32_t>(value));
}

void LoadOrUnload(CKonvoi& convoy, std::int32_t ware, std::int32_t amount)
{
    if (ware < 0 || ware >= CKonvoi::WareCount)
        return;
    // Loading is cut to the free room: 80 units with room for 50 load 50. A negative amount
    // unloads. The lowest 32-bit value has no positive counterpart, so it is replaced by the
    // largest one before it reaches TakeCargo.
    const auto w = static_cast<std::uint32_t>(ware);
    if (amount >= 0)
        convoy.AddCargo(w, std::min(amount, convoy.GetFreeCapacity()));
    else
        convoy.TakeCargo(w, amount == INT32_MIN ? INT32_MAX : -amount);
    convoy.RecalcCapacity();
}

void ChangeAttribute(CCaptain& captain, std::int32_t which, std::int32_t d)
{
    std::uint8_t* attribute = which == 0 ? &captain.skill0 : which == 1 ? &captain.skill1 : &captain.skill2;
    // The sum is taken as a byte, so a result just below zero wraps to a high value with bit 4 set
    // and is caught as negative: 3 - 4 gives 255 and becomes 0, while 3 + 4 gives 7 and becomes 5.
    // This holds for sums from -16 to 15.
    auto v = static_cast<std::uint8_t>(*attribute + d);
    if (v & 0x10)
        v = 0;
    else if (v > 5)
        v = 5;
    *attribute = v;
}

std::int32_t NewFollower(CKonvoi& convoy, std::int32_t index)
{
    // The follower starts at the convoy's own position, packed with x in the upper and y in the
    // lower half.
    const std::uint32_t position = static_cast<std::uint32_t>(static_cast<std::uint16_t>(convoy.WholeX())) << 16 |
                                   static_cast<std::uint16_t>(convoy.WholeY());
    if (!MissionHandler::MayCreate())
        return -1;
    const std::uint16_t created = World::CreateKonvoi(CONVOY_PIRATE, 255, position, 0, 0);
    // The target is the leader's index, which the caller passes beside the reference. If nothing
    // was created there is nobody to set on its track.
    if (CKonvoi* follower = World::GetLiveKonvoi(created))
        follower->SetFollowTarget(static_cast<std::uint16_t>(index));
    return Signed16(created);
}
CStadt* TownAt(std::int32_t index)
{
    // The range is tested on the full integer. After the cast to a byte, 256 would pass as town 0.
    return index >= 0 && index < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(index)) : nullptr;
}

// A ship of no trader waits on the town's second list, the yard's.
void MoveToSecondList(CStadt& town, std::uint16_t ship)
{
    // Unhooks the ship from the town's first list only if it is the head, then puts it at the head
    // of the second. The ship must therefore be that head or on no list: from deeper in the chain,
    // its predecessor would go on pointing to it. Calling this right after the ship is made keeps
    // to that.
    CSchiff* s = World::GetSchiff(ship);
    if (town.firstShip == ship)
        town.firstShip = s->next;
    s->next = town.firstShipyardShip;
    town.firstShipyardShip = ship;
}

// An owner outside the trader table still gets a ship, but on the yard's list. An owner of -1
// reaches AddSchiff as 255.
std::int32_t NewShip(std::int32_t type, std::int32_t townIndex, std::int32_t owner)
{
    CStadt* town = TownAt(townIndex);
    if (town == nullptr || type < 0 || type >= SCHIFF_TYPE_COUNT || !MissionHandler::MayCreate())
        return -1;
    const std::uint16_t ship = World::AddSchiff(static_cast<std::uint8_t>(townIndex), static_cast<std::uint8_t>(owner),
                                                static_cast<std::uint8_t>(type));
    if (ship == World::None16)
        return -1;
    if (owner < 0 || owner >= World::GetHaendlerCount())
        MoveToSecondList(*town, ship);
    return Signed16(ship);
}

std::int32_t NewOwnerlessShip(std::int32_t townIndex, std::int32_t type)
{
    CStadt* town = TownAt(townIndex);
    if (town == nullptr || type < 0 || type >= SCHIFF_TYPE_COUNT || !MissionHandler::MayCreate())
        return -1;
    // Made with town 255 and given its town afterwards. The operands come as town, then type, the
    // reverse of NewShip.
    const std::uint16_t ship = World::AddSchiff(255, 255, static_cast<std::uint8_t>(type));
    if (ship == World::None16)
        return -1;
    World::GetSchiff(ship)->town = static_cast<std::uint8_t>(townIndex);
    MoveToSecondList(*town, ship);
    return Signed16(ship);
}

// An order row's operands packed into the order's bytes: 16-bit values, then bytes, then a 32-bit deadline.
CKonvoiAuftrag PackOrder(std::uint32_t op, const std::int32_t* next)
{
    CKonvoiAuftrag order;
    // `at` and `next` are shared by both helpers: each value written moves the byte offset and the
    // operand on, so the calls below must keep the order of the operands.
    std::size_t at = 0;
    const auto words = [&](int n)
    {
        for (int i = 0; i < n; ++i, at += 2)
            order.SetU16(at, static_cast<std::uint16_t>(*next++));
    };
    const auto bytes = [&](int n)
    {
        for (int i = 0; i < n; ++i, ++at)
            order.SetU8(at, static_cast<std::uint8_t>(*next++));
    };
    // Each branch reads a fixed number of operands: one for 380, seven for 381 and six for 379.
    // Opcode 409 matches no branch, reads none and gives the order as constructed.
    if (op == 380)
    {
        order.kind = 1;
        words(1);
    }
    else if (op == 381)
    {
        order.kind = 2;
        // Four words fill bytes 0 to 7 and two bytes fill 8 and 9. The deadline goes to offset 12,
        // so bytes 10 and 11 are not written.
        words(4);
        bytes(2);
        order.SetU32(12, static_cast<std::uint32_t>(*next));
    }
    else if (op == 379)
    {
        order.kind = 3;
        // Three words and two bytes end exactly at offset 8, where the deadline follows without a
        // gap.
        words(3);
        bytes(2);
        order.SetU32(8, static_cast<std::uint32_t>(*next));
    }
    return order;
}
std::uint32_t Draw(std::uint32_t range)
{
    // The draw is made even for a range of 0, so the world's sequence moves on by one either way.
    // The range is tested before the modulo, which cannot take 0.
    const std::uint32_t r = SimRandom::GetWorld().Next();
    return range == 0 ? 0 : r % range;
}

// A pirate fleet of warships, each with an escort, made by a mission: raiding from the town when one is given,
// else at sea.
std::int32_t NewPirateConvoy(const std::int32_t* a)
{
    if (!MissionHandler::MayCreate())
        return -1;
    // Counts warships, not ships: each comes with an escort, so the fleet has at most ten ships.
    // Requests below 1 give one warship.
    const std::uint32_t n = std::clamp(a[0], 1, 5);
    const bool inTown = TownAt(a[1]) != nullptr;
    const std::uint8_t town = inTown ? static_cast<std::uint8_t>(a[1]) : 255;
    const std::uint8_t rank = World::GetHighestRank();
    const auto nation = static_cast<std::uint8_t>(a[5]);
    CKonvoi* convoy = nullptr;
    for (std::uint32_t pass = 0; pass < n; ++pass)
    {
        // From rank 6 on, and with a[4] at 0, the types are 6 to 9, otherwise 5 to 8.
        auto type = static_cast<std::uint8_t>(rank >= 6 && a[4] == 0 ? 6 + Draw(4) : 5 + Draw(4));
        // The upgrade is drawn for types 5 and 6 alone, with a chance of 5 percent per rank: at
        // rank 4 the draw must be below 20 of 100. For other types the test stops before the draw,
        // so no random number is used.
        if ((type == 5 || type == 6) && Draw(100) < 5u * rank)
            type = SCHIFF_KRIEGSFREGATTE;
        // Full tables make a smaller fleet, or none.
        const std::uint16_t ship = World::AddSchiff(town, 255, type);
        if (ship == World::None16)
            break;
        CSchiff& warship = *World::GetSchiff(ship);
        const SchiffTypeValues& values = CSchiff::TypeValues(type);
        warship.cannons = values.gunPorts;
        warship.crew = values.maxCrew;
        warship.fullCannons = true;
        warship.fullCrew = true;
        // The first warship founds the convoy, because AddKonvoi needs a ship. Captain and flag
        // are set in the same branch, so they are set once however many ships follow.
        if (convoy == nullptr)
        {
            const CStadt* stadt = TownAt(town);
            const std::uint16_t index =
                inTown ? World::AddKonvoi(stadt->WholeX(), stadt->WholeY(), town, 255, ship, CONVOY_MISSION)
                       : World::AddKonvoi(static_cast<std::int16_t>(a[2]), static_cast<std::int16_t>(a[3]), 255, 255,
                                          ship, CONVOY_MISSION);
            convoy = World::GetLiveKonvoi(index);
            if (convoy == nullptr)
            {
                // As this is the first ship, nothing else has been made yet that would have to be
                // undone.
                World::DetachSchiff(ship);
                return -1;
            }
            const std::uint16_t captainIndex = World::AddCaptain();
            // The row leaves the captain's name open: a random one.
            if (CCaptain* captain = World::GetCaptain(captainIndex))
                captain->InitRandom(10, nation, 0xFFFF);
            convoy->AddCaptain(captainIndex);
            convoy->SetFlagNation(nation);
        }
        else
        {
            convoy->AddSchiff(ship);
        }
        // Each kind gets one to seven times the gun ports: a ship with 10 ports brings 10 to 70.
        for (std::uint32_t kind : {2u, 3u, 4u})
            convoy->AddWeapons(kind, static_cast<std::int32_t>((Draw(7) + 1) * values.gunPorts));
        // Half the maximum crew plus a draw below that half: a maximum of 40 gives 20 to 39.
        convoy->AddWeapons(0, static_cast<std::int32_t>(Draw(values.maxCrew / 2u) + values.maxCrew / 2u));
        // Escorts are of type 2, 3 or 4, without cannons and with a full crew. If the ship table
        // is full, the warship stays in the convoy without an escort and the fleet ends there.
        const auto escortType = static_cast<std::uint8_t>(2 + Draw(3));
        const std::uint16_t escort = World::AddSchiff(convoy->town, 255, escortType);
        if (escort == World::None16)
            break;
        CSchiff& e = *World::GetSchiff(escort);
        e.cannons = 0;
        e.crew = CSchiff::TypeValues(escortType).maxCrew;
        convoy->AddSchiff(escort);
        convoy->AddWeapons(0, e.crew);
    }
    if (convoy == nullptr)
        return -1;
    // Done once after the loop, when ships and weapons are final.
    convoy->RecalcCapacity();
    if (inTown)
    {
        // Kind and flag together make the fleet one that RaidTown accepts.
        World::SetKonvoiKind(convoy->index, CONVOY_AI_TRADER);
        convoy->flags |= KONVOI_FLAG_MISSION_RAIDER;
    }
    return Signed16(convoy->index);
}

// A raiding fleet before the town's guns: each ship loses up to three times the defence in percent of its
// condition, but keeps 200; without keep the fleet puts back to sea as a mission convoy.
void RaidTown(const std::int32_t* a)
{
    const CStadt* town = TownAt(a[0]);
    CKonvoi* convoy = ConvoyAt(a[1]);
    // The defence is read as signed, and at 0 or below the raid does not take place. That also
    // keeps the range of the draw from being zero or negative.
    const std::int32_t defence = town != nullptr ? static_cast<std::int16_t>(town->strengthLevel) : 0;
    if (convoy == nullptr || town == nullptr || convoy->state != AUF_SEE || convoy->kind != CONVOY_AI_TRADER ||
        (convoy->flags & KONVOI_FLAG_MISSION_RAIDER) == 0 || defence <= 0)
        return;
    ForEachShip(*convoy,
                [&](CSchiff& s)
                {
                    // With defence 10 the draw is 0 to 29 percent of the maximum hull, so a ship
                    // with a maximum of 1000 loses up to 290. Every ship has its own draw. The
                    // product is 64 bits wide because hull values are large.
                    const std::int64_t loss = std::int64_t{s.maxHull} * Draw(static_cast<std::uint32_t>(3 * defence)) / 100;
                    s.hull = static_cast<std::int32_t>(std::max<std::int64_t>(s.hull - loss, 200));
                });
    if (a[2] == 0)
    {
        // The convoy has to leave its present list before it enters the sea list, as the same
        // links serve for it. With its kind changed back, a further raid by this opcode is refused
        // although the raider flag is still set.
        convoy->Unlink();
        convoy->InsertSorted(&g_SeaList);
        World::SetKonvoiKind(convoy->index, CONVOY_MISSION);
    }
}
} // namespace

Outcome Convoys(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    // The first operand is looked up as convoy, ship and captain at once, and each opcode uses the
    // one it is about. The other pointers may be set by chance, because the same number can be
    // live in several tables, so they say nothing about what the operand means.
    CKonvoi* convoy = ConvoyAt(a[0]);
    CSchiff* ship = ShipAt(a[0]);
    CCaptain* captain = CaptainAt(a[0]);
    const std::uint16_t slot = x.instance.slotId;
    switch (op)
    {
    // This pattern stores the default first and overwrites it if the convoy exists, so the
    // program's result is set in both cases. The default differs by opcode: -1 for indices and
    // kinds, 0 for many amounts.
    case 168: put(a[1], -1); return convoy ? put(a[1], Signed8(convoy->owner)) : put;
    case 293: return put(a[1], convoy ? Signed8(convoy->kind) : -1);
    case 292: return put(a[1], convoy ? convoy->state : -1);
    case 297: return put(a[1], convoy ? Signed8(convoy->flagNation) : -1);
    case 203: return put(a[1], convoy ? Signed8(convoy->kindArgument) : -1);
    case 166: put(a[1], -1); return convoy ? put(a[1], Signed8(convoy->town)) : put;
    case 339: put(a[1], -1); return convoy ? put(a[1], Signed8(convoy->destinationTown)) : put;
    case 277: return put(a[1], convoy ? convoy->name : -1);
    case 304: return put(a[1], convoy ? convoy->spareCannons : -1);
    case 306: return put(a[1], convoy ? convoy->spareCrew : -1);
    case 405: put(a[1], 0); return convoy ? put(a[1], convoy->foodDebt) : put;
    case 406: put(a[1], 0); return convoy ? put(a[1], convoy->rumDebt) : put;
    case 321: return put(a[1], convoy ? convoy->treasure : 0);
    case 341: put(a[1], -1); return convoy ? put(a[1], static_cast<std::int32_t>(convoy->capacity)) : put;
    case 309: return put(a[1], convoy ? convoy->GetFreeCapacity() : -1);
    case 201:
        // An unknown ware gives 0, just like a missing convoy, so a program cannot tell the two
        // apart.
        put(a[2], 0);
        return convoy && a[1] >= 0 && a[1] < CKonvoi::WareCount ? put(a[2], convoy->cargo[static_cast<std::size_t>(a[1])])
                                                               : put;
    case 303: return put(a[1], convoy ? convoy->GetWeaponCount(CKonvoi::CannonKind) : -1);
    // The speed has eight fractional bits, which are dropped: 640 is reported as 2.
    case 280: put(a[1], 0); return convoy ? put(a[1], convoy->GetSpeed() >> 8) : put;
    // Three questions share one walk over the ships: 307 adds up the maximum crews, 382 finds the
    // highest ship class and 200 counts the ships. A missing convoy gives 0 for each.
    case 307:
    case 382:
    case 200:
    {
        put(a[1], 0);
        if (!convoy)
            return put;
        std::int32_t value = 0;
        ForEachShip(*convoy,
                    [&](const CSchiff& s)
                    {
                        if (op == 307)
                            value += CSchiff::TypeValues(s.type).maxCrew;
                        else if (op == 382)
                            value = std::max(value, ShipClass(s.type));
                        else
                            ++value;
                    });
        return put(a[1], value);
    }
    // The chain queries check that the next index is live and answer -1 at the end of the chain,
    // so a program can loop until it reads -1.
    case 281: return put(a[1], convoy && ShipAt(convoy->firstShip) ? convoy->firstShip : -1);
    case 282: return put(a[1], ship && ShipAt(ship->next) ? ship->next : -1);
    case 384:
        return convoy ? put(a[1], convoy->WholeX())(a[2], convoy->WholeY()) : put(a[1], 0)(a[2], 0);
    case 385:
    {
        if (!convoy)
            return put(a[1], 0)(a[2], 0);
        // Starts at 0, 0 and is filled by the search. The two results are stored as unsigned
        // 16-bit numbers.
        std::int16_t fx = 0;
        std::int16_t fy = 0;
        FindFreeWaterSpotNear(fx, fy, *convoy);
        return put(a[1], static_cast<std::uint16_t>(fx))(a[2], static_cast<std::uint16_t>(fy));
    }
    case 235: put(a[1], -1); return convoy && ConvoyAt(convoy->nextInTown) ? put(a[1], convoy->nextInTown) : put;
    case 237: put(a[1], -1); return convoy && ConvoyAt(convoy->nextOfOwner) ? put(a[1], convoy->nextOfOwner) : put;
    case 111: return put(a[1], RandomConvoyOfTrader(a[0]));
    case 370:
        put(a[2], 0);
        // With several bits in the mask, one that is set is enough for 1.
        return convoy ? put(a[2], (convoy->flags & static_cast<std::uint32_t>(a[1])) != 0 ? 1 : 0) : put;
    case 195: return put(a[2], 0)(a[2], CountShipsOfKind(a[0], a[1]));
    case 202: return put(a[0], Signed16(World::GetKind7Chain()));
    // The world's kind 3 and 8 chain: its pirates and the pirate fleets that the missions send.
    case 391: return put(a[0], 0)(a[0], CountConvoysOnChain(World::GetKind38Chain()));
    case 204:
    {
        put(a[0], -1);
        // Looks at the head of the kind-7 chain and not at an operand. A convoy of kind 0 answers
        // with its state counter, others with their kind argument.
        const CKonvoi* fleet = World::GetLiveKonvoi(World::GetKind7Chain());
        return fleet ? put(a[0], Signed8(fleet->kind == 0 ? fleet->stateCounter : fleet->kindArgument)) : put;
    }
    case 205:
    {
        put(a[0], -1);
        const CKonvoi* fleet = World::GetLiveKonvoi(World::GetKind7Chain());
        // The counter is reported in the two landing states alone; otherwise the answer stays -1.
        return fleet && (fleet->state == LANDUNG || fleet->state == LANDE_AN) ? put(a[0], Signed8(fleet->stateCounter))
                                                                               : put;
    }
    case 359: put(a[1], -1); return convoy ? put(a[1], Signed16(convoy->pendingEvent)) : put;
    case 283: return ShipData(x);
    case 243: put(a[1], 0); return captain ? put(a[1], Signed8(captain->familyName)) : put;
    // Packs both names into one number: first name 2 and family name 5 give 2 * 256 + 5 = 517.
    // Opcode 291 takes the same form apart again.
    case 290: return put(a[1], captain ? captain->firstName * 256 + captain->familyName : -1);
    case 302:
        if (!captain)
            return put(a[2], -1);
        // An attribute number other than 0 to 2 gives 0, while a missing captain gives -1.
        return put(a[2], a[1] == 0   ? Signed8(captain->skill0)
                         : a[1] == 1 ? Signed8(captain->skill1)
                         : a[1] == 2 ? Signed8(captain->skill2)
                                     : 0);
    case 257:
        put(a[1], -1);
        return captain ? put(a[1], static_cast<std::uint8_t>(captain->skill0 + captain->skill1 + captain->skill2)) : put;
    case 238: put(a[1], -1); return convoy && CaptainAt(convoy->captain) ? put(a[1], convoy->captain) : put;
    case 239: put(a[1], -1); return captain && CaptainAt(captain->next) ? put(a[1], captain->next) : put;
    case 383:
        return put(a[1], a[0] >= 0 && a[0] < SCHIFF_TYPE_COUNT && World::IsShipTypeAvailable(static_cast<std::uint8_t>(a[0]))
                             ? 1
                             : 0);

    // From here on the opcodes mainly change the world. One whose convoy, ship or captain does not
    // exist does nothing and still returns normally, so the program runs on.
    case 120:
        if (convoy)
            convoy->SetCourse(static_cast<std::int16_t>(a[1]), static_cast<std::int16_t>(a[2]));
        return put;
    case 121:
        if (convoy)
            convoy->SetCourseToTown(static_cast<std::uint8_t>(a[1]));
        return put;
    case 270:
        if (convoy)
            convoy->SetFollowTarget(static_cast<std::uint16_t>(a[1]));
        return put;
    case 404:
        if (convoy)
            convoy->RecomputeRoute(true);
        return put;
    // The order's own operands start after the convoy, hence a + 1. Opcode 409 shares the path and
    // sets an order without contents.
    case 409:
    case 380:
    case 381:
    case 379:
        if (convoy)
            convoy->SetOrder(PackOrder(op, a + 1));
        return put;
    case 275:
        if (convoy)
            LoadOrUnload(*convoy, a[1], a[2]);
        return put;
    case 337:
        // The stock array is indexed directly, so the kind is checked first. The sum is formed in
        // 64 bits and held between 0 and the largest 32-bit value: 30 with a change of -50 gives
        // 0.
        if (convoy && a[1] >= 0 && a[1] < 5)
        {
            std::int32_t& stock = convoy->weapons[static_cast<std::size_t>(a[1])];
            const std::int64_t sum = std::int64_t{stock} + a[2];
            stock = sum < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
        }
        return put;
    case 308:
        if (convoy)
        {
            // A program's sum wraps; it never overflows.
            convoy->spareCrew = static_cast<std::int16_t>(static_cast<std::uint32_t>(convoy->spareCrew) +
                                                          static_cast<std::uint32_t>(a[1]));
            convoy->UpdateShipStats();
        }
        return put;
    case 305:
        // Spare cannons also need the capacity recalculated, which the change of spare crew above
        // does without. It comes before the ships' values are updated.
        if (convoy)
        {
            convoy->spareCannons = static_cast<std::int16_t>(static_cast<std::uint32_t>(convoy->spareCannons) +
                                                             static_cast<std::uint32_t>(a[1]));
            convoy->RecalcCapacity();
            convoy->UpdateShipStats();
        }
        return put;
    case 208:
        if (convoy)
            convoy->flags |= static_cast<std::uint32_t>(a[1]);
        return put;
    case 400:
        if (convoy)
            convoy->flags &= ~static_cast<std::uint32_t>(a[1]);
        return put;
    case 348: return put(a[6], -1)(a[6], NewPirateConvoy(a));
    case 231: RaidTown(a); return put;
    case 163:
        if (convoy)
            World::DeleteKonvoi(static_cast<std::uint16_t>(a[0]));
        return put;
    case 219: put(a[2], -1); return convoy ? put(a[2], NewFollower(*convoy, a[0])) : put;
    case 340: return put(a[3], -1)(a[3], NewShip(a[0], a[1], a[2]));
    case 316: return put(a[2], -1)(a[2], NewOwnerlessShip(a[0], a[1]));
    case 360:
        // The event is removed if it is still the one the program names, so a program with an old
        // number cannot cancel a later event. Writing 65535 afterwards makes opcode 359 answer -1.
        if (convoy && convoy->pendingEvent == static_cast<std::uint16_t>(a[1]))
        {
            CEreignisListe::Get().Remove(convoy->pendingEvent);
            convoy->pendingEvent = 0xFFFF;
        }
        return put;
    case 372:
        if (ship)
            World::DetachSchiff(static_cast<std::uint16_t>(a[0]));
        return put;
    case 258:
        if (captain)
            World::ReleaseCaptain(static_cast<std::uint16_t>(a[0]));
        return put;
    case 362:
        // Keeps the condition between 0 and the ship's maximum.
        if (ship)
            ship->hull = a[1] < 0 ? 0 : std::min(a[1], ship->maxHull);
        return put;
    case 333:
        if (ship)
            ship->missionFlags = static_cast<std::uint8_t>(ship->missionFlags | a[1]);
        return put;
    case 364:
        if (ship)
            ship->missionFlags = static_cast<std::uint8_t>(ship->missionFlags & ~a[1]);
        return put;
    case 276:
        // ChangeAttribute takes every number other than 0 and 1 as the third attribute, so the
        // range is checked here.
        if (captain && a[1] >= 0 && a[1] < 3)
            ChangeAttribute(*captain, a[1], a[2]);
        return put;
    case 291:
        if (captain)
        {
            // The low byte is the family name and the next byte the first name, and higher bits
            // are ignored. Family names run to 102 and first names to 110; beyond that the name
            // becomes 0. So 517 sets 5 and 2, and -1 sets both to 0.
            const auto low = static_cast<std::uint8_t>(a[1]);
            const auto high = static_cast<std::uint8_t>(static_cast<std::uint32_t>(a[1]) >> 8);
            captain->familyName = low >= 103 ? 0 : low;
            captain->firstName = high >= 111 ? 0 : high;
        }
        return put;
    case 358:
        put(a[5], -1);
        // Other modes schedule nothing and leave the result at -1. Mode 0 passes true to the
        // scheduler and mode 1 false. The event number is read after the call, because the call is
        // what sets it.
        if (convoy && (a[1] == 0 || a[1] == 1))
        {
            convoy->SchedulePrivateerPatrol(static_cast<std::uint8_t>(a[2]), static_cast<std::uint32_t>(a[3]),
                                            a[1] == 0);
            return put(a[5], static_cast<std::int16_t>(convoy->pendingEvent));
        }
        return put;
    case 135:
        if (convoy)
            convoy->AddEventWatch(static_cast<std::uint32_t>(a[1]), slot);
        return put;
    case 136:
        if (convoy)
            convoy->RemoveEventWatch(static_cast<std::uint32_t>(a[1]), slot);
        return put;
    case 131:
        if (convoy)
        {
            // The key is the slot of the running instance, not an operand. Opcodes 132 and 167
            // search with their own slot too, so a mission works with its own tags and leaves
            // those of others alone.
            MissionTag tag;
            tag.kind = static_cast<std::uint8_t>(a[1]);
            tag.value = static_cast<std::uint32_t>(a[2]);
            tag.keyByte = static_cast<std::uint8_t>(a[3]);
            tag.key = slot;
            convoy->AddMissionTag(tag);
        }
        return put;
    case 132:
        if (convoy)
            convoy->RemoveMissionTag(slot, static_cast<std::uint8_t>(a[1]));
        return put;
    case 167:
        // Three answers: -1 without a convoy, 1 with a matching tag and 0 without one.
        put(a[3], -1);
        return convoy ? put(a[3], convoy->HasMissionTag(slot, static_cast<std::uint8_t>(a[1]),
                                                         static_cast<std::uint8_t>(a[2]))
                                      ? 1
                                      : 0)
                      : put;
    // Tells the caller that the number does not belong to this group, as opposed to an opcode that
    // found nothing to do.
    default: return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
