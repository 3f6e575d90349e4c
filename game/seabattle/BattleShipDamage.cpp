/*
 * Turns cannonball hits and boarding fights into losses of hull, guns, sails and crew, and settles
 * when a ship sinks or is captured. Gunfire takes two stages: TakeSceneHits counts hits in the 3D
 * scene and sends the sums as a command, while ApplyDamage scales the pending amounts and changes
 * the ship record. WantsToBoard and CanOvercome judge a boarding without changing anything;
 * ResolveBoarding fights it out step by step. The battle's sideHits counters link the two halves:
 * gunfire raises them, and CanOvercome reads them.
 */
#include "BattleShip.h"

#include "BattleServices.h"
#include "BattleShot.h"
#include "CommandRecord.h"
#include "GameSetup.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SimRandom.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace
{
std::int32_t MinCrew(const CSchiff& record)
{
    return BattleShipType::Of(record.type).minCrew;
}

// Pirates, named pirates, buccaneers and the treasure fleet fight a boarding out.
bool FightsBoarders(const CKonvoi* konvoi)
{
    if (konvoi == nullptr)
        return false;
    const std::uint8_t kind = konvoi->GetBattleKind();
    return kind == 3 || kind == 4 || kind == 5 || kind == 7;
}

// Only the flags change: the grapple ends and the capture is marked, while other bits such as
// struck stay set. Reporting to the battle through OnShipCaptured is left to the callers.
void Capture(BattleShip& ship)
{
    ship.flags = static_cast<std::uint8_t>((ship.flags & ~BATTLESHIP_GRAPPLED) | BATTLESHIP_CAPTURED);
}
} // namespace

// Changes no ship value itself; the summed damage travels in a command. Without a scene the counts
// stay zero and nothing is sent.
void BattleShip::TakeSceneHits()
{
    SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr)
        return;
    const bool tower = record->type >= SCHIFF_RETTUNGSBOOT;
    const std::uint32_t key = GetSceneKey();
    std::array<std::int32_t, 4> countsA{};
    std::array<std::int32_t, 4> countsB{};
    IShipsScene* scene = GetShipsScene();
    // A tower passes the same array twice, so its hits all land in countsA and countsB stays zero.
    if (scene != nullptr)
        scene->CollideBalls(key, countsA, tower ? countsA : countsB);
    // The first hits of a battle come from the ships' first placing in the scene.
    if (battle->stepCounter < 75)
        return;

    std::int32_t hull = 0;
    std::int32_t rigging = 0;
    std::int32_t crew = 0;
    for (std::uint8_t k = 0; k < 4; ++k)
    {
        const std::int32_t n = countsA[k] + countsB[k];
        if (n <= 0)
            continue;
        const BattleShot& shot = BattleShot::Of(k);
        hull += shot.hullUnits * n;
        rigging += shot.riggingUnits * n;
        // Crew loss is in 16.16 men. One hit with crewFixed 25 costs 25 * 65536 / 50 = 32768, half
        // a man; a crewShare of 10 against a crew of 50 adds 655 * 10 = 6550, a tenth of a man.
        crew += shot.crewFixed * n * 65536 / 50 + (record->crew * 65536 / 5000) * shot.crewShare * n;
        PlaySoundHere(24);
        if (scene != nullptr)
        {
            if (k == BATTLESHOT_CHAIN && !tower)
                scene->ExplodeAtSail(key, 2);
            else
                scene->ExplodeAtFireSpot(key, k);
        }
    }
    if (hull == 0 && rigging == 0 && crew == 0)
        return;
    CommandRecord command;
    command.type = CmdBattleShipDamage;
    command.SetU16(4, battleIndex);
    command.SetU16(6, slot);
    command.a2 = static_cast<std::uint32_t>(hull);
    command.a3 = static_cast<std::uint32_t>(rigging);
    command.a4 = static_cast<std::uint32_t>(crew);
    IssueCommand(command);
}

void BattleShip::ApplyDamage()
{
    SeaBattle* battle = GetBattle();
    CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr)
        return;
    // Fifty units make one hull point in 16.16, the scale of record->hull: 75 units give 98304, or
    // 1.5 points.
    std::int64_t hull = static_cast<std::int64_t>(pendingHullDamage) * 65536 / 50;
    // Rigging and crew damage wait for the hull damage of the same hits.
    if (hull == 0)
        return;

    // Each difficulty step moves the two groups 5 percent apart from the middle: at difficulty 2,
    // d is 15, so a trader in a player convoy takes 110 percent and the others 90.
    const std::int32_t d = (GameSetupTable::Chosen().difficulty + 1) * 5;
    const CKonvoi* konvoi = GetPartyKonvoi();
    const bool trader = owner != 255 && konvoi != nullptr && konvoi->kind == CONVOY_PLAYER;
    const std::int32_t q = trader ? 95 + d : 105 - d;
    std::uint32_t sailDamage = pendingSailDamage;
    std::uint64_t crewLoss = static_cast<std::uint32_t>(pendingCrewLoss);
    // Every call rounds down, so successive percentages are not the same as one combined factor.
    const auto scale = [&](std::int32_t percent)
    {
        hull = hull * percent / 100;
        sailDamage = static_cast<std::uint16_t>(sailDamage * static_cast<std::uint32_t>(percent) / 100);
        crewLoss = static_cast<std::uint32_t>(crewLoss * static_cast<std::uint64_t>(percent) / 100);
    };
    scale(100);
    scale(q);
    if (!trader && GameSetupTable::GetSettingsFirstByte() == 1)
        scale(110);
    // Whole men are lost now and the fraction waits for later hits: 98304 costs one man and leaves
    // 32768 pending.
    std::int32_t lost = static_cast<std::int32_t>(crewLoss >> 16);
    pendingCrewLoss = static_cast<std::int32_t>(crewLoss & 0xFFFF);

    const std::uint8_t type = record->type;
    if (hull >= record->hull)
    {
        // The assignment replaces all other flags, so a grappled or struck ship is merely sinking
        // from here on.
        flags = BATTLESHIP_SINKING;
        battle->OnShipSunk(side, shipIndex);
        sailPoints = std::min<std::int32_t>(sailPoints, 25 * BattleShipType::Of(type).riggingFactor);
        // Every machine sinks the ship; only the one that shows the battle hears and sees it go.
        if (sinkProgress == 0)
        {
            const bool viewed = battle->IsViewed();
            if (type < SCHIFF_RETTUNGSBOOT)
            {
                sinkProgress = 1;
                if (viewed)
                    PlaySoundHere(26);
            }
            else
            {
                sinkProgress = 250;
                if (viewed)
                {
                    PlaySoundHere(39);
                    if (IShipsScene* scene = GetShipsScene())
                        scene->RemoveShip(GetSceneKey());
                }
            }
        }
    }
    else
    {
        record->hull -= static_cast<std::int32_t>(hull);
        pendingHullDamage = 0;
        bool gunLost = false;
        // One gun goes for each threshold the hull has fallen below, so a heavy hit can cost
        // several. The loop ends when the threshold no longer exceeds the hull or the cannons run
        // out.
        while (type < SCHIFF_RETTUNGSBOOT && record->cannons != 0 && record->hull < gunLossThreshold)
        {
            // Odd counts lose on starboard, even ones on larboard, so the guns stay laid out as at the start.
            const std::uint8_t b = record->cannons & 1;
            // Clears the highest gun position still set: 1011 in binary becomes 0011. The zero
            // test is needed because an empty mask would shift by 32, which is undefined.
            if (gunMask[b] != 0)
                gunMask[b] &= ~(0x80000000u >> std::countl_zero(gunMask[b]));
            --record->cannons;
            gunLossThreshold -= gunLossStep;
            gunLost = true;
        }
        if (gunLost && battle->IsViewed())
        {
            if (IShipsScene* scene = GetShipsScene())
                for (std::uint8_t b = 0; b < 2; ++b)
                    scene->SetCannonCount(slot, b, std::popcount(gunMask[b] & 0x1FFFFFFu));
        }
    }

    // Five units of damage cost one sail point and the remainder is dropped: 14 units cost 2
    // points.
    sailPoints = std::max<std::int32_t>(0, sailPoints - static_cast<std::int32_t>(sailDamage / 5));
    pendingSailDamage = 0;

    const std::int32_t crewNow = record->crew;
    if (lost > crewNow)
        lost = crewNow - 1;
    // Gunfire never kills the last sailors the ship needs to sail.
    record->crew = static_cast<std::uint8_t>(std::max(crewNow - lost, MinCrew(*record)));

    if (side < 2)
    {
        // Counts the hits scored by the opposing side, up to 127. Hitting a ship that has struck
        // sets 255, which lies above that limit and so stays.
        std::uint16_t& count = battle->sideHits[1 - side];
        if (count < 127)
            ++count;
        if ((flags & BATTLESHIP_STRUCK) != 0)
            count = 255;
    }
}

// Strict set to 1 adds demands on speed and a free target, unless the other ship has struck.
bool BattleShip::WantsToBoard(const BattleShip& other, std::uint8_t strict) const
{
    const SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    const CSchiff* otherRecord = World::GetLiveSchiff(other.shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr || otherRecord == nullptr || battle->IsTownBattle() ||
        (flags & (BATTLESHIP_STRUCK | BATTLESHIP_CAPTURED)) != 0)
        return false;
    // With party choice 1 the order decides alone, and a chosen target limits it to that ship. An
    // autonomous ship that has a boarding order goes on to the judgement below.
    if (battle->GetPartyChoice(side) == 1 && !(autonomous != 0 && boardOrder != 0))
        return boardOrder != 0 && (target == 65535 || target == other.slot);
    const bool otherStruck = (other.flags & BATTLESHIP_STRUCK) != 0;
    if (!CanOvercome(other, 0) && (otherStruck || otherRecord->crew <= MinCrew(*otherRecord)))
        return true;
    const std::int32_t boarders = record->crew - MinCrew(*record);
    // Boarders are the men above the minimum crew: 50 men with a minimum of 10 give 40, enough
    // against 19 but not 20. The speed test asks for a lead of over a nineteenth: 106 against 100
    // passes (2014 > 2000), 105 does not.
    if (strict == 1 && !otherStruck)
        return boarders > 2 * otherRecord->crew && 19 * GetSailingSpeed(slot) > 20 * GetSailingSpeed(other.slot) &&
               (other.flags & BATTLESHIP_GRAPPLED) == 0;
    return boarders > 2 * otherRecord->crew;
}

// In ResolveBoarding, false lets a struck opponent be taken without a fight and true makes the
// fight go on. A missing battle or record counts as true. The order of the tests matters, since
// the first that applies decides.
bool BattleShip::CanOvercome(const BattleShip& other, std::uint8_t fightOn) const
{
    const SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    const CSchiff* otherRecord = World::GetLiveSchiff(other.shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr || otherRecord == nullptr)
        return true;
    const std::uint8_t o = other.side;
    const bool otherFights =
        o == 0 || battle->IsTownBattle() || FightsBoarders(World::GetLiveKonvoi(battle->GetPartyConvoy(o)));
    if (fightOn == 1 && otherFights)
        return true;
    if (battle->GetPartyChoice(o) == 1 && !(autonomous != 0 && boardOrder != 0))
        return false;
    if (record->crew < 2 * otherRecord->crew)
        return false;
    if (otherFights)
        return true;
    if ((other.flags & BATTLESHIP_CAPTURED) != 0)
        return false;
    if (!FightsBoarders(World::GetLiveKonvoi(battle->GetPartyConvoy(side))))
        return false;
    const std::uint16_t hits = o < 2 ? battle->sideHits[o] : 0;
    // The sum stands in for a random draw, so asking again gives the same answer and the world's
    // random sequence is untouched. Slots 2 and 5 with ships 40 and 55 give 102, remainder 3:
    // false after two hits, true after three.
    const std::uint32_t sum = other.slot + slot + other.shipIndex + shipIndex;
    if (hits <= 1)
        return false;
    if (hits == 2)
        return sum % 11 < 3;
    if (hits == 3)
        return sum % 11 < 6;
    return true;
}

// Fights one step between this ship and its target. Sides above 1 are turned away because 1 - side
// indexes sideHits.
void BattleShip::ResolveBoarding()
{
    SeaBattle* battle = GetBattle();
    BattleShip* other = battle != nullptr ? battle->GetShip(target) : nullptr;
    CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    CSchiff* otherRecord = other != nullptr ? World::GetLiveSchiff(other->shipIndex & 0xFFFF) : nullptr;
    if (otherRecord == nullptr || record == nullptr || side > 1)
        return;
    std::uint16_t& fightsBack = battle->sideHits[1 - side];
    if ((flags & BATTLESHIP_STRUCK) != 0)
    {
        if (!other->CanOvercome(*this, 1))
        {
            Capture(*this);
            return;
        }
        fightsBack = 255;
    }
    if ((other->flags & BATTLESHIP_STRUCK) != 0)
    {
        if (!CanOvercome(*other, 1))
        {
            Capture(*other);
            return;
        }
        fightsBack = 255;
    }

    const std::int32_t sA = record->crew - MinCrew(*record);
    const std::int32_t sO = otherRecord->crew - MinCrew(*otherRecord);
    const std::int32_t a = std::max(sA, 1);
    const std::int32_t o = std::max(sO, 1);
    SimRandom& random = SimRandom::GetWorld();
    // Returns whole men lost and keeps the 16.16 fraction in pending. With 40 enemies against 20
    // men, all is 60: (400 + 180) * 92 * 40 / 1000 = 2134 at the lowest draw, so the first man
    // falls after about 31 steps.
    const auto losses = [&random](std::int32_t enemy, std::int32_t own, std::int32_t all, std::int32_t& pending)
    {
        const std::int32_t r = static_cast<std::int32_t>(random.Next() % 26);
        const std::int32_t v = ((200 * enemy) / own + 3 * all) * (92 + r) * 40 / 1000;
        const std::int32_t t = pending + v;
        pending = t & 0xFFFF;
        return t >> 16;
    };
    // The two draws come from the shared world sequence, so their order must stay fixed. Both use
    // the strengths from before the step.
    const std::int32_t lostO = losses(a, o, sO + a, other->pendingCrewLoss);
    const std::int32_t lostA = losses(o, a, o + sA, pendingCrewLoss);

    const auto beaten = [battle](BattleShip& ship)
    {
        battle->OnShipCaptured(ship.side, ship.shipIndex);
        Capture(ship);
    };
    if (sA == 0 && sO == 0)
    {
        // Neither has a man to spare: the weaker record gives in, a tie is drawn for.
        if (record->crew != otherRecord->crew)
            beaten(record->crew < otherRecord->crew ? *this : *other);
        else
            beaten(random.Next() % 2 == 0 ? *other : *this);
    }
    // The target is tested first, so it gives in when both would. The test for zero keeps a ship
    // without spare men from falling before it has lost anyone.
    if (lostO != 0 && lostO >= sO)
    {
        battle->OnShipCaptured(other->side, other->shipIndex);
        otherRecord->crew = static_cast<std::uint8_t>(MinCrew(*otherRecord));
        Capture(*other);
        return;
    }
    if (lostA != 0 && lostA >= sA)
    {
        battle->OnShipCaptured(side, shipIndex);
        record->crew = static_cast<std::uint8_t>(MinCrew(*record));
        Capture(*this);
        return;
    }
    // Any loss that gets here is smaller than the spare men, so neither crew drops below its
    // minimum through it.
    record->crew = static_cast<std::uint8_t>(record->crew - lostA);
    otherRecord->crew = static_cast<std::uint8_t>(otherRecord->crew - lostO);
}
