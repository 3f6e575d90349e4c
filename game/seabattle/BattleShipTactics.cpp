/*
 * Decides what a battle ship does in a step. Think sorts out ships that cannot act freely, then
 * lets the rest withdraw or pursue, fire and pick their shot. The decisions are passed on through
 * shared fields: target, flags, steering point, wanted sail and dangerMap, which Move reads when
 * it sails the step. Steering and danger marks therefore have to be set before Move is called.
 * Targets are slot numbers, with 65535 for none, and are looked up anew in the battle.
 */
#include "BattleShip.h"

#include "BattleShot.h"
#include "ByteAngle.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
// Struck and withdrawing ships are left out of this mask, so they still count as targets and
// escorts.
constexpr std::uint8_t TacticsNotFighting = BATTLESHIP_GONE | BATTLESHIP_SINKING | BATTLESHIP_CAPTURED;

// A ship this close to an edge of the arena has left the battle.
constexpr std::int32_t TacticsEdgeMargin = 10;
// The edge zone: danger marks while pursuing, and flight straight outward.
constexpr std::int32_t EdgeZone = 400;
// A ship closes to within the gun range less this before it turns its broadside.
constexpr std::int32_t RangeMargin = 30;

using ::Distance;

// The using declaration above is needed because this overload would otherwise hide the global one
// for two integers.
std::int32_t Distance(const BattleShip& a, const BattleShip& b)
{
    return Distance(Whole(a.x) - Whole(b.x), Whole(a.y) - Whole(b.y));
}

const CSchiff* RecordOf(const BattleShip& ship)
{
    return World::GetLiveSchiff(ship.shipIndex & 0xFFFF);
}

std::int32_t CrewOf(const BattleShip& ship)
{
    const CSchiff* record = RecordOf(ship);
    return record != nullptr ? record->crew : 0;
}

std::int32_t CannonsOf(const BattleShip& ship)
{
    const CSchiff* record = RecordOf(ship);
    return record != nullptr ? record->cannons : 0;
}

// The rigging as a share of full rigging in percent.
std::int32_t RiggingRatio(const BattleShip& ship)
{
    // Full rigging is riggingFactor * 100 points, so one division gives percent: factor 40 and
    // 2000 points make 50.
    return ship.sailPoints / BattleShipType::Of(ship.GetType()).riggingFactor;
}

bool IsOneOf(std::uint8_t kind, std::initializer_list<std::uint8_t> kinds)
{
    for (std::uint8_t k : kinds)
        if (kind == k)
            return true;
    return false;
}

// The lead of a moving target: four rounds of "where will it be when we get there".
template <class LeadTime>
void Lead(const BattleShip& target, std::int32_t dx0, std::int32_t dy0, std::int32_t& dx, std::int32_t& dy,
          LeadTime leadTime)
{
    dx = dx0;
    dy = dy0;
    // A round takes the time to the last guess and moves the target on by it. For a target 100
    // away, running off at one unit a step, with a lead time of a tenth of the distance, the guess
    // goes to 110, then 111, and stays there.
    for (int round = 0; round < 4; ++round)
    {
        const std::int64_t t = leadTime(Distance(dx, dy));
        dx = dx0 + static_cast<std::int32_t>((target.velocityX * t) >> 16);
        dy = dy0 + static_cast<std::int32_t>((target.velocityY * t) >> 16);
    }
}
} // namespace

// The order of the cases is the rule: tower, captured, sinking, gone, grappled and struck ships
// are dealt with before orders or tactics count. A path that sails calls Move and then does not
// call it again, since a second call would advance the ship by another step.
void BattleShip::Think()
{
    SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr)
        return;
    const std::uint8_t wind = battle->windDirection;
    const std::uint8_t strength = battle->windStrength;
    const std::int32_t view = battle->GetViewRange();
    const BattleShipType& type = BattleShipType::Of(record->type);

    if (record->type == SCHIFF_KANONENTURM)
    {
        OperateTower();
        return;
    }
    if ((flags & BATTLESHIP_CAPTURED) != 0)
    {
        speed -= speed >> 4;
        // 26 percent lies just above the 25 at which GetSailingSpeed drops to its next lower band.
        if (sailPoints > 26 * type.riggingFactor)
            sailPoints = 26 * type.riggingFactor;
        return;
    }
    if (sinkProgress != 0)
    {
        steerX = -1;
        // Twice the change of speed Move allows in a step. Move then takes off the same amount
        // once more, because sail 0 makes it aim at speed 1; the set sail is restored afterwards.
        const std::int32_t slowing = ((type.topSpeed * 378) / 100) * 2;
        if (speed <= slowing)
        {
            speed = 0;
            return;
        }
        speed -= slowing;
        const std::uint8_t setSail = sail;
        sail = 0;
        Move(wind, strength, 0);
        sail = setSail;
        return;
    }
    if ((flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING)) != 0)
        return;

    const std::int32_t px = Whole(x);
    const std::int32_t py = Whole(y);
    if (px < TacticsEdgeMargin || py < TacticsEdgeMargin || px > view - TacticsEdgeMargin ||
        py > view - TacticsEdgeMargin)
    {
        selectedLocal = 0;
        selected = 0;
        flags |= BATTLESHIP_GONE;
        return;
    }

    const std::uint8_t ownSide = side & 1;
    const CKonvoi* party = GetPartyKonvoi();
    if ((flags & BATTLESHIP_STRUCK) != 0 && party != nullptr && party->owner < World::GetHaendlerCount() &&
        owner < World::GetHaendlerCount() && World::GetHaendler(owner) != nullptr &&
        World::GetHaendler(owner)->kind == 1 && battle->sideHits[1 - ownSide] == 255)
        flags &= ~BATTLESHIP_STRUCK;

    if ((flags & BATTLESHIP_GRAPPLED) != 0)
    {
        const BattleShip* partner = battle->GetShip(target);
        if (partner != nullptr && (partner->flags & TacticsNotFighting) == 0)
        {
            // Both ships of a grappled pair come through here, so the lower slot alone settles the
            // boarding. The target is looked up again afterwards in case it has changed.
            if (slot < target)
                ResolveBoarding();
            if (const BattleShip* held = battle->GetShip(target))
            {
                const std::int32_t dx = px - Whole(held->x);
                const std::int32_t dy = py - Whole(held->y);
                // u is the heading relative to the bearing from the partner to this ship. Turns of
                // one byte angle let it settle at 72 or 184, nearly side by side: 71 goes up and
                // 73 goes down.
                const auto u = static_cast<std::uint8_t>(GetHeadingByte() - ByteAtan2(dx, dy));
                if ((u >= 1 && u <= 71) || (u >= 129 && u <= 183))
                    heading = static_cast<std::uint16_t>(heading + 256);
                else if ((u >= 73 && u <= 127) || u >= 185)
                    heading = static_cast<std::uint16_t>(heading - 256);
                // Types 3 and 4 keep 64 units apart. dx is in whole units and x in 16.16, so this
                // ship closes a wide gap by 1/1024 of it in a step and opens a narrow one by
                // 1/2048.
                const std::int32_t s = 2 * (record->type + held->GetType()) + 50;
                const std::int32_t d = Distance(dx, dy);
                if (d > s)
                {
                    x -= dx * 64;
                    y -= dy * 64;
                }
                else if (d < s)
                {
                    x += dx * 32;
                    y += dy * 32;
                }
            }
            speed -= speed >> 4;
            steerX = -1;
            Move(wind, strength, 0);
            return;
        }
        target = 65535;
        flags &= ~BATTLESHIP_GRAPPLED;
    }

    if ((flags & BATTLESHIP_STRUCK) != 0)
    {
        sailTarget = 0;
        steerX = -1;
        Move(wind, strength, 0);
        return;
    }

    const bool computerLed = battle->GetPartyChoice(ownSide) == 2;
    const bool free = computerLed || autonomous != 0;
    // A target slot that holds no ship is no target.
    if (target != 65535 && battle->GetShip(target) == nullptr)
        target = 65535;

    if (battle->GetState() != SEABATTLE_STATE_RESULTS && !computerLed && autonomous == 0 && target == 65535 &&
        (flags & BATTLESHIP_WITHDRAWING) == 0)
    {
        // A negative course leaves the steering point as it was set. Otherwise a point a little
        // way along the course is renewed until the heading matches.
        if (course >= 0)
        {
            if (GetHeadingByte() == course)
            {
                steerX = -1;
            }
            else
            {
                steerX = static_cast<std::int16_t>(px + (ByteSin(course) >> 10));
                steerY = static_cast<std::int16_t>(py - (ByteSin(course + 64) >> 10));
            }
        }
        Move(wind, strength, 0);
        return;
    }

    DecideWithdrawal(*battle, party, computerLed);

    if ((flags & BATTLESHIP_WITHDRAWING) == 0)
    {
        // Without a usable target Pursue has already sailed the ship, and firing and the choice of
        // shot are skipped for this step.
        if (!Pursue(*battle, free))
            return;
    }
    else
    {
        Flee(*battle);
    }

    if (target != 65535 || free)
        FireAtWill(0);
    ChooseShot(*battle, party, free);
}

void BattleShip::DecideWithdrawal(const SeaBattle& battle, const CKonvoi* party, bool computerLed)
{
    const CSchiff* ship = World::GetLiveSchiff(shipIndex & 0xFFFF);
    // The side must be 0 or 1 because 1 - side indexes the other side's figures below.
    if (!computerLed || tickParity != 0 || party == nullptr || ship == nullptr || side > 1)
        return;
    const CSchiff& record = *ship;
    const std::uint8_t kind = party->GetBattleKind();
    if (kind == CONVOY_UNIQUE_PIRATE ||
        (party->GetFlags() & (KONVOI_FLAG_TO_MAP_EDGE | KONVOI_FLAG_OWNER_CLASS_8)) != 0)
        return;
    const std::uint32_t wait = record.cannons == 0 ? 100 : 250;
    const bool hit = startHull != static_cast<std::uint32_t>(record.hull);
    if (battle.stepCounter <= wait && !hit)
        return;

    const std::int64_t maxHull = record.maxHull;
    // The hull below which the ship gives up: two and a half times the enemy's cannon figure, held
    // between a quarter and two thirds of maxHull. With maxHull 300, a figure of 40 gives 100, 100
    // gives 250 and is cut to 200, and 20 gives 50 and is raised to 75.
    std::int64_t h = (static_cast<std::int64_t>(battle.sideMaxCannons[1 - side]) * 5) / 2;
    if (3 * h > 2 * maxHull)
        h = (2 * maxHull) / 3;
    if (4 * h < maxHull)
        h = maxHull >> 2;
    const std::int64_t hull = record.hull;

    const auto& strength = battle.sideStrength;
    const auto& crew = battle.sideMaxCrew;
    const auto& boarders = battle.sideMaxBoarders;
    bool withdraw = false;
    if (side == 0)
    {
        if (IsOneOf(kind, {CONVOY_PIRATE, CONVOY_BUCCANEER, CONVOY_TREASURE}) || !hit)
            return;
        withdraw = (2 * strength[0] < strength[1] && boarders[0] < 2 * crew[1]) || 4 * strength[0] < strength[1] ||
                   3 * boarders[0] < crew[1] || hull < h || (record.cannons == 0 && record.crew < 2 * crew[1]);
    }
    else
    {
        // Clearly outmatched, side 1 withdraws. If the enemy is more than twice as strong but not
        // over four times, and boarders are short, the flag keeps its present state: strength 100
        // against 250 is such a case. In the remaining cases hull, cannons and crew decide, and
        // the flag can also be cleared again.
        if (3 * boarders[1] < crew[0] || 4 * strength[1] < strength[0])
            withdraw = true;
        else if (strength[0] > 2 * strength[1] && boarders[1] < 2 * crew[0])
            return;
        else
            withdraw = hull < h || (record.cannons == 0 && record.crew < 2 * crew[0]);
    }
    if (withdraw)
        flags |= BATTLESHIP_WITHDRAWING;
    else
        flags &= ~BATTLESHIP_WITHDRAWING;
}

bool BattleShip::Pursue(SeaBattle& battle, bool free)
{
    const std::uint8_t wind = battle.windDirection;
    const std::uint8_t strength = battle.windStrength;
    const std::int32_t view = battle.GetViewRange();
    const BattleShip* t = battle.GetShip(target);
    if (t == nullptr)
    {
        steerX = -1;
        // The new target is taken up in the next step; this one is sailed without a steering
        // point.
        if (free)
            ChooseTarget();
        Move(wind, strength, free ? 1 : 0);
        return false;
    }

    bool drop = (t->flags & TacticsNotFighting) != 0;
    // Besides giving up hopeless targets, a free ship chooses afresh once in 1500 steps, so it
    // does not cling to one enemy for the whole battle.
    if (!drop && free)
        drop = t->owner == owner ||
               ((t->flags & BATTLESHIP_STRUCK) != 0 && !CanOvercome(*t, 0) && t->RateTarget(slot) == 0) ||
               battle.stepCounter % 1500 == 1;
    if (drop)
    {
        steerX = -1;
        if (free)
        {
            ChooseTarget();
        }
        else
        {
            // A player's ship holds its course and sail when its target is gone.
            target = 65535;
            sailTarget = sail;
            course = GetHeadingByte();
        }
        Move(wind, strength, free || battle.GetState() == SEABATTLE_STATE_RESULTS ? 1 : 0);
        return false;
    }

    const std::int32_t px = Whole(x);
    const std::int32_t py = Whole(y);
    const std::int32_t tx = Whole(t->x);
    const std::int32_t ty = Whole(t->y);
    const BattleShot& shot = BattleShot::Of(ammunition);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    Lead(*t, tx - px, ty - py, dx, dy,
         [&shot](std::int32_t r)
         { return std::min<std::int64_t>((static_cast<std::int64_t>(r) * 20) / shot.speed, 200); });
    std::int32_t r = Distance(dx, dy);
    // Steers midway between where the target is and where the shot would meet it: with px 1000, tx
    // 1100 and dx 110 this is 1105.
    steerX = static_cast<std::int16_t>((px + dx + tx) / 2);
    steerY = static_cast<std::int16_t>((py + dy + ty) / 2);

    if (t->owner != owner)
        MarkEdgeZone(*t, view, dx, dy);

    const std::int32_t range = shot.range;
    // Against a fleeing target the nearer of the led and the present distance counts. Once the
    // broadside is turned, 380 counts as 285, so the ship does not break off as soon as the gap
    // widens.
    if ((t->flags & BATTLESHIP_WITHDRAWING) != 0)
    {
        r = std::min(r, Distance(tx - px, ty - py));
        if ((flags & BATTLESHIP_BROADSIDE) != 0)
            r = r * 75 / 100;
    }
    // Together with the test below this forms a hysteresis: at range 300 the broadside starts
    // below 270 and is kept up to 299, which stops the ship from switching to and fro at the
    // limit.
    if (r < range - RangeMargin)
    {
        if (t->owner == owner)
            steerX = -1;
        else
            flags |= BATTLESHIP_BROADSIDE;
    }

    if (r < range && (flags & BATTLESHIP_BROADSIDE) != 0 && !WantsToBoard(*t, 1))
    {
        // The turn clears the steering point, so Move takes the new heading as the wanted course
        // and does not turn the ship back towards the target.
        TurnBroadside(dx, dy);
        if (sailTarget < 200)
            sailTarget = static_cast<std::uint8_t>(sailTarget + 50);
        Move(wind, strength, 0);
        return true;
    }

    // Beyond one and a half times the gun range the ship aims to intercept, so the lead is
    // reckoned with its own speed instead of the shot's. Speed 0 counts as 1 to avoid a division
    // by zero, and the lead stops at 500 steps.
    if (2 * r > 3 * range)
    {
        const std::int32_t ownSpeed = speed != 0 ? speed : 1;
        Lead(*t, tx - px, ty - py, dx, dy,
             [ownSpeed](std::int32_t distance)
             { return std::min<std::int64_t>((static_cast<std::int64_t>(distance) << 16) / ownSpeed, 500); });
        steerX = static_cast<std::int16_t>(px + dx);
        steerY = static_cast<std::int16_t>(py + dy);
    }
    flags &= ~BATTLESHIP_BROADSIDE;
    Move(wind, strength, 1);
    return true;
}

void BattleShip::MarkEdgeZone(const BattleShip& t, std::int32_t view, std::int32_t dx, std::int32_t dy)
{
    const std::int32_t px = Whole(x);
    const std::int32_t py = Whole(y);
    const bool nearEdge = px < EdgeZone || py < EdgeZone || px > view - EdgeZone || py > view - EdgeZone;
    // A prize that lies outward keeps that way open.
    const bool boarding = nearEdge && WantsToBoard(t, 0);
    // Marks the half circle facing an edge with the depth inside the zone: at px 150 the angles
    // 128 to 255 get 250, and at px 100 the 300 is cut to 255. Where two halves overlap in a
    // corner, the later mark replaces the earlier one.
    auto mark = [this](int from, int to, std::int32_t depth)
    {
        const auto m = static_cast<std::uint8_t>(depth > 255 ? 255 : depth);
        for (int a = from; a <= to; ++a)
            dangerMap[a] = m;
    };
    if (px < EdgeZone && !(boarding && dx <= 0))
        mark(128, 255, EdgeZone - px);
    if (py < EdgeZone && !(boarding && dy <= 0))
    {
        mark(192, 255, EdgeZone - py);
        mark(0, 63, EdgeZone - py);
    }
    if (px > view - EdgeZone && !(boarding && dx >= 0))
        mark(0, 127, px + EdgeZone - view);
    if (py > view - EdgeZone && !(boarding && dy >= 0))
        mark(64, 191, py + EdgeZone - view);
}

void BattleShip::TurnBroadside(std::int32_t dx, std::int32_t dy)
{
    steerX = -1;
    const std::uint8_t bow = GetHeadingByte();
    // Gives the bearing of the target less a quarter circle, which lays it abeam. Of this course
    // and its opposite the one nearer the bow is taken: for a target at bearing 64, a is 0; bow 20
    // keeps it, while bow 100 changes it to 128.
    std::uint8_t a = ByteAtan2(dy, -dx);
    if (static_cast<std::uint8_t>(bow - a + 64) > 128)
        a = static_cast<std::uint8_t>(a + 128);
    if (dangerMap[a] > 128 && dangerMap[static_cast<std::uint8_t>(a + 128)] < dangerMap[a])
        a = static_cast<std::uint8_t>(a + 128);

    if (dangerMap[a] != 0)
    {
        const auto difference = static_cast<std::uint8_t>(a - bow);
        // Halves the difference as a signed angle: 200 stands for -56 and becomes 228, which is
        // -28. The search below thus starts from a course halfway between bow and broadside.
        const auto half =
            static_cast<std::uint8_t>((difference & 0x80) != 0 ? (difference >> 1) + 128 : difference >> 1);
        std::uint8_t best = static_cast<std::uint8_t>(bow + half);
        std::uint8_t low = 255;
        for (int k = 1;;)
        {
            if (dangerMap[static_cast<std::uint8_t>(a + k)] == 0 || dangerMap[static_cast<std::uint8_t>(a - k)] == 0)
                break;
            ++k;
            const auto up = static_cast<std::uint8_t>(a + k);
            const auto down = static_cast<std::uint8_t>(a - k);
            if (dangerMap[up] < low)
            {
                low = dangerMap[up];
                best = up;
            }
            if (dangerMap[down] < low)
            {
                low = dangerMap[down];
                best = down;
            }
            if (k >= 128)
                break;
        }
        a = best;
    }
    if (std::abs(static_cast<std::int32_t>(a) - bow) > 1)
        TurnToward(a);
}

void BattleShip::Flee(SeaBattle& battle)
{
    const std::int32_t view = battle.GetViewRange();
    const std::int32_t px = Whole(x);
    const std::int32_t py = Whole(y);
    std::int32_t ex = 0;
    std::int32_t ey = 0;
    // Near an edge the way leads outward from the arena's centre, even if the enemy stands there;
    // elsewhere it leads away from the middle of the enemy's ships.
    if (px < EdgeZone || py < EdgeZone || px > view - EdgeZone || py > view - EdgeZone || side > 1)
    {
        ex = px - view / 2;
        ey = py - view / 2;
    }
    else
    {
        ex = px - battle.sideCentroidX[1 - side];
        ey = py - battle.sideCentroidY[1 - side];
    }
    // Stretched to the border.
    if (ex < 0)
    {
        // With view 8000, a ship at 2000, 4000 and the enemy's middle at 3000, 4500, the vector
        // -1000, -500 becomes -2000, -1000 and the steering point 0, 3000. If y would overshoot
        // its border, the vector is shortened again below.
        ey = ey * -px / ex;
        ex = -px;
    }
    else if (ex > 0)
    {
        ey = (view - px) * ey / ex;
        ex = view - px;
    }
    else
    {
        ey = ey < 0 ? -py : view - py;
    }
    if (ey < -py)
    {
        ex = -py * ex / ey;
        ey = -py;
    }
    else if (ey > view - py)
    {
        ex = (view - py) * ex / ey;
        ey = view - py;
    }
    // The point lies on the border, which Move takes as near the edge. It therefore adds sail
    // whatever the distance and does not shorten it on arrival.
    steerX = static_cast<std::int16_t>(px + ex);
    steerY = static_cast<std::int16_t>(py + ey);
    Move(battle.windDirection, battle.windStrength, 1);
}

void BattleShip::ChooseShot(const SeaBattle& battle, const CKonvoi* party, bool free)
{
    const BattleShip* t = battle.GetShip(target);
    const bool withdrawing = (flags & BATTLESHIP_WITHDRAWING) != 0;
    if (t == nullptr || !free)
    {
        if (withdrawing)
            SelectAmmunition(2);
        return;
    }
    if ((reload[0] != 0 || reload[1] != 0) && reload[0] != reloadStart[0] && reload[1] < reloadStart[1])
        return;

    // A default for the cases below that make no choice. Kind 1 is picked against large crews, 2
    // against standing rigging and 0 when the ship is outgunned.
    std::uint8_t k = ammunition;
    if (party != nullptr)
    {
        if (party->GetLoad() == 0)
            k = 0;
        else if (IsOneOf(party->GetBattleKind(),
                         {CONVOY_PIRATE, CONVOY_UNIQUE_PIRATE, CONVOY_BUCCANEER, CONVOY_TREASURE}) ||
                 party->GetFlags() == KONVOI_FLAG_TO_MAP_EDGE || boardOrder != 0)
            k = CrewOf(*t) > 14 ? 1 : 2;
    }

    const std::int32_t rigging = RiggingRatio(*t);
    const std::int32_t ownCannons = CannonsOf(*this);
    const std::int32_t theirCannons = CannonsOf(*t);
    // True while this ship is less than a quarter faster than the fleeing one: 12 against 10 gives
    // 96 < 100, 13 gives 104. Its rigging then comes first.
    if ((t->flags & BATTLESHIP_WITHDRAWING) != 0 && 8 * GetSailingSpeed(slot) < 10 * GetSailingSpeed(t->slot) &&
        rigging > 25)
    {
        k = 2;
    }
    else if (WantsToBoard(*t, 1))
    {
        if (CrewOf(*t) > BattleShipType::Of(t->GetType()).minCrew)
            k = 1;
        else if (rigging > 20)
            k = 2;
        else if (3 * ownCannons < 2 * theirCannons)
            k = 0;
    }
    else
    {
        const bool boarder = autonomous != 0 && boardOrder != 0;
        if (boarder && 2 * CrewOf(*t) > CrewOf(*this))
            k = 1;
        else if (3 * ownCannons < 2 * theirCannons)
            k = 0;
        else if (rigging > 5)
            k = 2;
        else if (boarder)
            k = 2;
        else if (autonomous != 0)
            k = 0;
    }
    // Comes last so that it overrides the choices above: for a withdrawing ship the pursuer's
    // rigging matters most.
    if (withdrawing && rigging > 5)
        k = 2;
    SelectAmmunition(k);
}

void BattleShip::ChooseTarget()
{
    const SeaBattle* battle = GetBattle();
    // Scores of -100 or less are not taken, which also rules out the minimum that RateTarget
    // returns without a record. At equal scores the lower slot stays.
    std::int32_t best = -100;
    std::uint16_t choice = 65535;
    if (battle != nullptr)
    {
        for (std::uint32_t s = 0; s < SeaBattleBase::SlotCount; ++s)
        {
            const BattleShip* candidate = battle->GetShip(s);
            if (candidate == nullptr || candidate->owner == owner || (candidate->flags & TacticsNotFighting) != 0)
                continue;
            const std::int32_t score = candidate->RateTarget(slot);
            if (score > best)
            {
                best = score;
                choice = static_cast<std::uint16_t>(s);
            }
        }
    }
    target = choice;
}

// Called on the ship to be rated, so friends and enemies are meant from its point of view, and the
// rater counts among the enemies.
std::int32_t BattleShip::RateTarget(std::uint32_t raterSlot) const
{
    const SeaBattle* battle = GetBattle();
    const BattleShip* rater = battle != nullptr ? battle->GetShip(raterSlot) : nullptr;
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    // Without a rater or a record there is nothing to rate: no ship is a worse target.
    if (rater == nullptr || record == nullptr)
        return std::numeric_limits<std::int32_t>::min();

    std::int32_t enemyCrew = 0, enemies = 0, attackers = 0;
    // Starts at -1 because a fighting ship meets itself in the loop at distance 0 and would count
    // as its own escort.
    std::int32_t friendCannons = 0, friends = 0, escorts = -1;
    for (std::uint32_t s = 0; s < SeaBattleBase::SlotCount; ++s)
    {
        const BattleShip* other = battle->GetShip(s);
        if (other == nullptr || (other->flags & TacticsNotFighting) != 0)
            continue;
        if (other->owner != owner)
        {
            enemyCrew += CrewOf(*other);
            ++enemies;
            if (other->target == slot)
                ++attackers;
        }
        else
        {
            friendCannons += CannonsOf(*other);
            ++friends;
            if (Distance(*other, *this) < 200)
                ++escorts;
        }
    }
    if (enemies != 0)
        enemyCrew /= enemies;
    if (friends != 0)
        friendCannons /= friends;

    // 80 units of distance cost one point, so a bonus of 5 is worth 400 units. A ship 400 away
    // with a fifth of its hull left, aiming at the rater and already having two attackers, gets -5
    // + 5 + 5 - 10 = -5 if nothing else applies.
    std::int32_t score = -(Distance(*this, *rater) / 80);
    if (10 * static_cast<std::int64_t>(record->hull) < 3 * static_cast<std::int64_t>(record->maxHull))
        score += 5;
    if (record->cannons > friendCannons)
        score += 5;
    if (record->crew > enemyCrew)
        score += 5;
    if (GetSailingSpeed(slot) > GetSailingSpeed(raterSlot))
        score -= 5;
    if (escorts > 1)
        score -= 5;
    // Spreads the fleet: one attacker costs nothing, two cost 10 and three 15. A rater that
    // already has this ship as its target is counted too.
    if (attackers > 1)
        score -= 5 * attackers;
    if (target == raterSlot)
        score += 5;
    return score;
}
