/*
 * Advances a battle ship's motion step by step. Update moves sail, reloading, heel and sinking on;
 * Move turns wind, sail and steering point into speed, position and a wanted course, which
 * TurnToward then steers. Both steering methods read dangerMap, which Update empties, so a step's
 * marks belong between Update and Move. A negative steerX means there is no steering point and the
 * present heading is wanted. Speed and position are 16.16 fixed point; a byte angle is 1/256 of a
 * circle, and heading divides it into 256 parts.
 */
#include "BattleShip.h"

#include "BattleServices.h"
#include "ByteAngle.h"
#include "Captain.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace
{
// Turns the result of GetSailingSpeed into Move's fixed-point speed. The 164000 in GetTurnRate is
// this factor times the full sail of 200, so the two must change together.
constexpr std::int32_t WindFactor = 820;
constexpr std::int32_t SailStep = 2;
constexpr std::int32_t FarSteeringPoint = 560;
constexpr std::int32_t EdgeMargin = 100;
constexpr std::uint16_t SinkingTurn = 48;
// The count stops here because a byte that wrapped to 0 would read as a ship that is not sinking.
constexpr std::uint8_t MostSinkProgress = 250;

std::uint8_t Byte(std::int32_t value)
{
    return static_cast<std::uint8_t>(value & 255);
}

// The guns of a broadside: the positions 0 to 24 of its mask.
std::int32_t GunCount(std::uint32_t mask)
{
    return std::popcount(mask & 0x1FFFFFFu);
}

// Courses that must be tacked: the ship would sail almost against the wind.
bool IsUpwind(std::uint8_t courseMinusWind)
{
    // 128 is dead against the wind, and the range reaches 32 byte angles to either side of it.
    return courseMinusWind > 95 && courseMinusWind < 161;
}

const CCaptain* CaptainOf(const CSchiff* record)
{
    const CKonvoi* konvoi = record != nullptr ? World::GetLiveKonvoi(record->convoy) : nullptr;
    return konvoi != nullptr ? World::GetLiveCaptain(konvoi->captain) : nullptr;
}

// The largest danger over the byte angles from first up to last, both included, counting upwards.
std::int32_t MostDanger(const std::array<std::uint8_t, 256>& map, std::uint8_t first, std::uint8_t last)
{
    std::int32_t most = 0;
    // The byte counter wraps, so 250 to 5 visits twelve angles across 0. The end is tested after
    // the visit, since a condition of angle <= last would not end for 255.
    for (std::uint8_t angle = first;; ++angle)
    {
        most = std::max<std::int32_t>(most, map[angle]);
        if (angle == last)
            break;
    }
    return most;
}

// How much the danger of a way round counts against its length: √(256 · √turn).
std::int32_t TurnWeight(std::int32_t turn)
{
    return static_cast<std::int32_t>(std::sqrt(256.0 * std::sqrt(static_cast<double>(turn))));
}
} // namespace

void BattleShip::Update()
{
    dangerMap.fill(0);
    SeaBattle* battle = GetBattle();
    if (owner < World::GetHaendlerCount())
    {
        const CHaendler* house = World::GetHaendler(owner);
        if (house != nullptr && house->IsPlayerHouse() && battle != nullptr)
            orderTime = battle->stepCounter;
    }

    if ((flags & BATTLESHIP_CAPTURED) == 0)
    {
        if (std::abs(sailTarget - sail) <= SailStep)
            sail = sailTarget;
        else
            sail = static_cast<std::uint8_t>(sail < sailTarget ? sail + SailStep : sail - SailStep);

        const std::uint8_t type = GetType();
        for (std::uint8_t b = 0; b < 2; ++b)
        {
            if (reload[b] == 0)
                continue;
            const std::int32_t guns = GunCount(gunMask[b]);
            // The broadside ripples: the first step of the countdown fires gun 0, the next gun 1,
            // up to the number of bits in the mask. The number is a count, not a mask position.
            // The rest of the countdown is plain reloading.
            const std::int32_t gun = reloadStart[b] - reload[b];
            if (gun >= 0 && gun < guns && type <= SCHIFF_KRIEGSFREGATTE)
                FireProjectile(static_cast<std::uint32_t>(gun), b);
            if (--reload[b] == 0)
            {
                if (IShipsScene* scene = GetShipsScene())
                    scene->SetCannonCount(slot, b, -1);
            }
        }
    }

    const bool afloat = (flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING)) == 0;
    if (tickParity == 0 && afloat && (flags & BATTLESHIP_CAPTURED) == 0 && battle != nullptr && battle->IsViewed())
        TakeSceneHits();
    if (afloat)
        ApplyDamage();

    // Decays the lean that TurnToward adds. Truncation lets it die out fully: 24 becomes 23 and 1
    // becomes 0.
    heel = static_cast<std::int16_t>(static_cast<std::int32_t>(heel) * 100 / 104);
    if (turnLock != 0)
        --turnLock;
    if (sinkProgress != 0 && sinkProgress < MostSinkProgress)
    {
        heading = static_cast<std::uint16_t>(heading + SinkingTurn);
        ++sinkProgress;
    }
    if (wreckTimer != 0 && (flags & BATTLESHIP_CAPTURED) != 0)
        --wreckTimer;
    tickParity = static_cast<std::uint8_t>(1 - tickParity);
}

void BattleShip::Move(std::uint8_t windDirection, std::uint8_t windStrength, std::uint8_t tackMode)
{
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (record != nullptr && record->GetMissionFlags() == 1)
        return;
    const std::uint8_t type = record != nullptr ? record->type : std::uint8_t{SCHIFF_NONE};

    prevX = Whole(x);
    prevY = Whole(y);
    const std::uint8_t h = GetHeadingByte();
    prevHeading = h;

    std::int32_t w = Byte(windDirection - h);
    if (w > 128)
        w = 256 - w;

    const std::int32_t m = GetSailingSpeed(slot) * WindFactor;
    // The angle w off the wind direction enters cubed. At 0 nothing is lost; at 64 the loss is (m
    // >> 4) * 2, an eighth of m; at 128 it is (m >> 4) * 16, practically all of m.
    std::int32_t v = (m - (((m >> 4) * w * w * w) >> 17)) * sail * windStrength / 500;
    v = std::max(v, 1);

    const std::int32_t a = BattleShipType::Of(type).topSpeed * 378 / 100;
    if (v - speed > a)
        speed += a;
    else if (speed - v > a)
        speed -= a;
    else
        speed = v;

    if (speed < 200 && sail == 200)
        tackMode = 1;

    // Heading 0 moves towards smaller y, and 64 towards larger x.
    velocityX = ((speed >> 8) * ByteSin(h)) >> 8;
    velocityY = ((-(speed >> 8)) * ByteSin(h + 64)) >> 8;
    x += velocityX;
    y += velocityY;

    const std::int32_t viewRange = GetBattle() != nullptr ? GetBattle()->GetViewRange() : 8000;
    // Without a steering point steerX is -1 and this holds too, so a ship allowed to tack still
    // makes sail and avoids upwind courses.
    const bool nearEdge = steerX <= EdgeMargin || steerY <= EdgeMargin || steerX >= viewRange - EdgeMargin ||
                          steerY >= viewRange - EdgeMargin;
    std::uint8_t c = h;
    bool distanceKnown = false;
    std::int32_t r = 0;
    if (steerX >= 0)
    {
        const std::int16_t dx = static_cast<std::int16_t>(steerX - Whole(x));
        const std::int16_t dy = static_cast<std::int16_t>(steerY - Whole(y));
        c = ByteAtan2(dx, dy);
        r = static_cast<std::int32_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
        distanceKnown = true;
    }
    if (tackMode != 0 && ((distanceKnown && r >= FarSteeringPoint) || nearEdge))
    {
        if (sailTarget / 50 < 4)
            sailTarget = static_cast<std::uint8_t>(sailTarget + 50);
        // The tack stays on the side of the wind where the bow already is. With wind 0 and wanted
        // course 120, heading 40 leads to 95 and heading 200 to 161.
        if (IsUpwind(Byte(c - windDirection)))
            c = Byte(Byte(h - windDirection) < 128 ? windDirection + 95 : windDirection + 161);
    }

    if (dangerMap[c] == 0)
    {
        std::int32_t right = 0;
        std::int32_t left = 0;
        for (std::int32_t i = 1; i <= 91; ++i)
        {
            right += std::max(0, dangerMap[Byte(h + i)] - i);
            left += std::max(0, dangerMap[Byte(h - i)] - i);
        }
        const std::int32_t lean = (left - right) / 24;
        if (lean > 0)
            c = Byte(c - static_cast<std::int32_t>(std::sqrt(static_cast<double>(lean))));
    }
    else
    {
        // The starting choice lies a sixteenth of the way from c back to the heading and stands if
        // a direct neighbour of c is clear. Otherwise the search spreads to both sides; a clear
        // angle sets low to 0, and the next pass stops there.
        std::uint8_t best = Byte(c + (static_cast<std::int8_t>(Byte(h - c)) >> 4));
        std::int32_t low = 255;
        for (std::int32_t i = 1;;)
        {
            if (dangerMap[Byte(c + i)] == 0 || dangerMap[Byte(c - i)] == 0)
                break;
            ++i;
            const std::uint8_t up = Byte(c + i);
            const std::uint8_t down = Byte(c - i);
            if (tackMode != 0)
            {
                for (const std::uint8_t q : {up, down})
                {
                    // Upwind angles count as danger of at least 16 at the edge of the range and 32
                    // dead against the wind. The value stays in the map, so TurnToward weighs it
                    // as well.
                    const std::int32_t e = Byte(q - windDirection);
                    if (IsUpwind(static_cast<std::uint8_t>(e)))
                        dangerMap[q] = static_cast<std::uint8_t>(
                            std::max<std::int32_t>(dangerMap[q], 32 - (std::abs(128 - e) >> 1)));
                }
            }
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
            if (i >= 64)
                break;
        }
        c = best;
        if (std::abs(c - h) == 64 && target != 65535 && sailTarget > 0)
            sailTarget = static_cast<std::uint8_t>(std::max(sailTarget - 50, 0));
    }

    const bool inside = steerX > EdgeMargin && steerY > EdgeMargin && steerX < viewRange - EdgeMargin &&
                        steerY < viewRange - EdgeMargin;
    if (tackMode != 0 && distanceKnown && r < FarSteeringPoint && inside)
    {
        // The sail towards which the step moves sailTarget by one notch of 50.
        std::int32_t aim = 0;
        if (r < 1)
        {
            aim = 0;
        }
        else
        {
            std::int32_t left = Byte(c - h);
            if (left > 128)
                left = 256 - left;
            if (left > 64)
                left = Byte(64 - left);
            const std::int32_t k = ByteSin(left) >> 8;
            if (k == 0)
            {
                aim = 200;
            }
            else
            {
                // Up to a quarter turn, t shrinks as the bow points further off the course, and
                // less sail is wanted. With k 256 a distance of 300 gives t 300 and sail 100; with
                // k 128 it gives 1200 and full sail.
                const std::int32_t t = (((r << 8) / k) << 8) / k;
                aim = t >= 560 ? 200 : t >= 420 ? 150 : t >= 280 ? 100 : t >= 140 ? 50 : 0;
            }
        }
        if (sailTarget < aim)
            sailTarget = static_cast<std::uint8_t>(std::min(sailTarget + 50, aim));
        else if (sailTarget > aim && aim != 200)
            sailTarget = static_cast<std::uint8_t>(std::max(sailTarget - 50, aim));
    }

    // Across 0 the plain difference misleads, so both angles are then shifted by half a circle:
    // 255 and 1 differ by 254, but as 127 and 129 by 2. A difference of 1 is left alone.
    const std::int32_t d = std::abs(prevHeading - c);
    if (d < 128)
    {
        if (d > 1)
            TurnToward(c);
    }
    else if (std::abs(Byte(prevHeading + 128) - Byte(c + 128)) > 1)
    {
        TurnToward(c);
    }
}

void BattleShip::TurnToward(std::uint8_t c)
{
    if (turnLock != 0)
        return;
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (record != nullptr && record->GetMissionFlags() == 1)
        return;

    const std::int32_t rate = GetTurnRate();
    const std::uint16_t goal = static_cast<std::uint16_t>(c * 256 + 128);
    const std::int32_t diff = static_cast<std::uint16_t>(goal - heading);
    const std::uint8_t h = GetHeadingByte();
    // The short way to starboard (increasing angles) or to larboard, unless it sweeps through more danger.
    const bool starboardShort = diff < 32768;
    const std::int32_t shortTurn = starboardShort ? diff : 65536 - diff;
    if (shortTurn < rate)
    {
        heading = goal;
        return;
    }
    std::int32_t shortDanger = starboardShort ? MostDanger(dangerMap, h, c) : MostDanger(dangerMap, c, h);
    std::int32_t longDanger = 65535;
    if (shortDanger != 0)
    {
        longDanger = starboardShort ? MostDanger(dangerMap, c, h) : MostDanger(dangerMap, h, c);
        // Danger times turn weight decides, and a tie goes to the short way. A quarter turn weighs
        // 181 and the three quarters the other way 238, so danger 100 against 70 makes 18100
        // against 16660 and the long way wins. The largest product, 255 * 256, still fits in 16
        // bits.
        shortDanger = static_cast<std::uint16_t>(shortDanger * TurnWeight(shortTurn));
        longDanger = static_cast<std::uint16_t>(longDanger * TurnWeight(65536 - shortTurn));
    }
    const bool toStarboard = (shortDanger <= longDanger) == starboardShort;
    const double lean = std::sqrt(static_cast<double>(std::max(speed, 0))) * 40.0 / 256.0;
    heading = static_cast<std::uint16_t>(toStarboard ? heading + rate : heading - rate);
    heel = static_cast<std::int16_t>(static_cast<std::int32_t>(toStarboard ? heel + lean : heel - lean));
}

std::int32_t BattleShip::GetSailingSpeed(std::uint32_t shipSlot) const
{
    const SeaBattle* battle = GetBattle();
    const BattleShip* ship = battle != nullptr ? battle->GetShip(shipSlot) : nullptr;
    if (ship == nullptr)
        return 0;
    const CSchiff* record = World::GetLiveSchiff(ship->shipIndex & 0xFFFF);
    if (record == nullptr)
        return 0;
    const std::int32_t q = BattleShipType::Of(record->type).sailingQuality;
    // f carries five fraction bits until the return. With q 10, hull at 50 percent, rigging at 60
    // and skill2 5, f goes 320, 288, 244, 268 and the result is 8.
    std::int32_t f = q * 32;
    if (record->maxHull != 0)
    {
        // Hull points fill the upper half of both values: their product with 100 needs more than 32 bits.
        const std::int64_t p = std::int64_t{record->hull} * 100 / record->maxHull;
        if (p <= 20)
            f = q * 1920 / 100;
        else if (p <= 40)
            f = q * 2560 / 100;
        else if (p <= 60)
            f = q * 2880 / 100;
    }
    if (ship->sailPoints == 0)
    {
        f = f * 40 / 100;
    }
    else
    {
        const std::int32_t s = ship->sailPoints / BattleShipType::Of(record->type).riggingFactor;
        if (s <= 25)
            f = f * 55 / 100;
        else if (s <= 50)
            f = f * 70 / 100;
        else if (s <= 75)
            f = f * 85 / 100;
    }
    if (const CCaptain* captain = CaptainOf(record))
        f = (captain->skill2 + 50) * f * 2 / 100;
    // Damage cannot push the ship below 40 percent of its quality, and a captain can make up for
    // damage but not exceed the full value.
    f = std::max(f, q * 1280 / 100);
    f = std::min(f, q * 32);
    return f >> 5;
}

std::int32_t BattleShip::GetTurnRate() const
{
    const SeaBattle* battle = GetBattle();
    const std::int64_t windStrength = battle != nullptr ? battle->windStrength : 0;
    // The speed Move aims at before the wind under full sail. The added 1 prevents a division by
    // zero in a calm, and the maximum keeps the share speed / vmax at 1 or less.
    std::int64_t vmax = GetSailingSpeed(slot) * windStrength * 164000 / 500 + 1;
    vmax = std::max<std::int64_t>(vmax, speed);

    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    const std::uint8_t type = record != nullptr ? record->type : std::uint8_t{SCHIFF_NONE};
    // A record without a maximum hull (a crafted save) counts as undamaged, as the sailing speed takes it.
    std::int64_t hullTerm = 50;
    if (record != nullptr && record->maxHull != 0)
        hullTerm = std::int64_t{record->hull} * 50 / record->maxHull;
    const std::int64_t t = (hullTerm + 50) * BattleShipType::Of(type).topSpeed * 4 / 100;
    // Half of the rate is there at a standstill and the rest grows with speed. Undamaged and with
    // topSpeed 100, t is 400 and the ship turns by 80 when stopped and 160 at vmax, before the
    // captain counts.
    std::int64_t rate = std::llabs((std::int64_t{speed} * t / vmax + t) / 2 * 400 / 1000);
    if (const CCaptain* captain = CaptainOf(record))
        rate = (captain->skill2 + 50) * rate * 2 / 100;
    return static_cast<std::int32_t>(rate);
}

std::int32_t BattleShip::GetSpeedGauge() const
{
    const SeaBattle* battle = GetBattle();
    const std::int32_t windStrength = battle != nullptr ? battle->windStrength : 0;
    if (windStrength == 0)
        return 0;
    // Undoes Move's formula for full sail before the wind: sailing speed 8 in wind 10 gives 6560 *
    // 200 * 10 / 500 = 26240, and 26240 * 5 / 20 / 820 is 8 again.
    return speed * 5 / (2 * windStrength) / WindFactor;
}
