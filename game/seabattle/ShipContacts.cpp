/*
 * Resolves two ships meeting in a sea battle, and steers ships apart before they do.
 * HandleShipContact sends a pair to Collide, or to BoardingContact when enemies are not yet
 * grappled; that too starts with Collide. Collide takes a contact point from HullOverlap and the
 * struck edge of each hull from HitEdge, then heels, shoves and turns both ships. CheckApproach
 * works apart from these: it weighs a nearby ship and has MarkAvoidance raise the danger map and
 * perhaps shorten sail. Positions are 16.16 fixed point; angles run 256 to the turn, 0 towards −y
 * and 64 towards +x.
 */
#include "SeaBattleBase.h"

#include "ApproachWidth.h"
#include "BattleServices.h"
#include "BattleShip.h"
#include "ByteAngle.h"
#include "Schiff.h"
#include "SituationSoundPlayer.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
// Whole arena units, without the 16 fraction bits that ship.x and ship.y carry.
struct Point
{
    std::int32_t x, y;
};
using Outline = std::array<Point, 5>;

// Hull outlines in the ship's own frame, bow towards −y: P0 left bow, P1 the stem, P2 right bow, P3 and P4 the
// stern corners.
constexpr Outline HullOutlines[SCHIFF_TYPE_COUNT] = {
    {{{-13, -40}, {0, -53}, {13, -40}, {13, 53}, {-13, 53}}},
    {{{-14, -44}, {0, -58}, {14, -44}, {14, 58}, {-14, 58}}},
    {{{-13, -59}, {0, -72}, {13, -59}, {13, 72}, {-13, 72}}},
    {{{-14, -69}, {0, -83}, {14, -69}, {14, 83}, {-14, 83}}},
    {{{-16, -62}, {0, -78}, {16, -62}, {16, 78}, {-16, 78}}},
    {{{-19, -86}, {0, -105}, {19, -86}, {19, 105}, {-19, 105}}},
    {{{-22, -72}, {0, -94}, {22, -72}, {22, 94}, {-22, 94}}},
    {{{-26, -80}, {0, -106}, {26, -80}, {26, 106}, {-26, 106}}},
    {{{-20, -102}, {0, -122}, {20, -102}, {20, 122}, {-20, 122}}},
    {{{-30, -100}, {0, -130}, {30, -100}, {30, 150}, {-30, 150}}},
    {{{-37, -82}, {0, -119}, {37, -82}, {37, 119}, {-37, 119}}},
    {{{-30, -100}, {0, -130}, {30, -100}, {30, 130}, {-30, 130}}},
    {{{-1, -1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}}},
    {{{-1, -1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}}},
};

// The direction, relative to the heading, in which a hit on each hull edge pushes: left bow, right bow, right
// side, stern, left side.
constexpr std::int32_t EdgeAngles[5] = {103, -103, -64, 0, 64};
// The edge from P3 to P4, which Collide assumes when HitEdge finds none.
constexpr int SternEdge = 3;

// Zero for parallel vectors, otherwise the sign tells on which side b lies of a. The products are
// 64 bits wide because HitEdge scales one of them by 256 more.
std::int64_t Cross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by)
{
    return ax * by - ay * bx;
}

// The hull's vertices where the ship lies in the arena.
Outline PlaceHull(const BattleShip& ship)
{
    const std::uint8_t type = ship.GetType();
    // A type beyond the table borrows the first outline instead of reading past the end.
    const Outline& local = HullOutlines[type < SCHIFF_TYPE_COUNT ? type : 0];
    const std::int32_t h = ship.GetHeadingByte();
    // A quarter turn ahead of the sine is the cosine. At heading 64 the cosine is 0 and the sine
    // 65536, so a stem at (0, −72) lands at (px + 72, py): the bow points to +x.
    const std::int32_t cosine = ByteSin(h + 64);
    const std::int32_t sine = ByteSin(h);
    const std::int32_t px = Whole(ship.x);
    const std::int32_t py = Whole(ship.y);
    Outline placed{};
    for (std::size_t k = 0; k < placed.size(); ++k)
    {
        const Point& p = local[k];
        placed[k] = {px + ((cosine * p.x - sine * p.y) >> 16), py + ((cosine * p.y + sine * p.x) >> 16)};
    }
    return placed;
}

bool HasFlag(const BattleShip& ship, std::uint8_t flag)
{
    return (ship.flags & flag) != 0;
}

// Grappled and captured ships still count as afloat.
bool Afloat(const BattleShip& ship)
{
    return !HasFlag(ship, BATTLESHIP_GONE) && !HasFlag(ship, BATTLESHIP_SINKING);
}

// A one-step shove that heels the ship away from the other: its offset from the other in its own frame.
void Heel(BattleShip& ship, std::int32_t dx, std::int32_t dy, std::int32_t ownMass, std::int32_t otherMass)
{
    const std::int32_t h = ship.GetHeadingByte();
    // The turn by −h undoes the heading, so lx is how far the ship lies to its own right of the
    // other.
    const std::int32_t lx = (ByteSin(64 - h) * dx - ByteSin(-h) * dy) >> 16;
    const std::int32_t ly = (ByteSin(64 - h) * dy + ByteSin(-h) * dx) >> 16;
    // The added 1 keeps the divisor above zero when both centres coincide.
    const std::int32_t n =
        static_cast<std::int32_t>(std::sqrt(static_cast<double>(lx) * lx + static_cast<double>(ly) * ly) + 1.0);
    // Only the sideways share counts, scaled by the mass ratio. For lx 50, ly 0 and equal masses,
    // n is 51 and the impulse 5000 / 51 = 98; a ship twice as heavy as the other gets 49.
    const std::int32_t impulse = std::clamp(lx * 100 / n * otherMass / ownMass, -1500, 1500);
    ship.heel = static_cast<std::int16_t>(std::clamp(ship.heel - impulse, -3000, 3000));
}

// Pushes the ship off the hit edge, slows it when the hit is on its front half; returns the turned heading.
std::uint16_t Rebound(BattleShip& ship, Point hit, std::int32_t edge)
{
    const std::uint8_t type = ship.GetType();
    const std::int32_t h = ship.GetHeadingByte();
    const std::int32_t dx = hit.x - Whole(ship.x);
    const std::int32_t dy = hit.y - Whole(ship.y);
    const std::int32_t lx = (ByteSin(h + 64) * dx + ByteSin(h) * dy) >> 16;
    const std::int32_t ly = (ByteSin(h + 64) * dy - ByteSin(h) * dx) >> 16;
    // The direction from the hit back to the ship's centre, in the ship's own frame; rel then
    // measures it against the push of the edge.
    const std::int32_t toCentre = ByteAtan2(-lx, -ly);
    const std::int32_t rel = toCentre - EdgeAngles[edge];
    const std::int32_t world = EdgeAngles[edge] + h;
    const std::int32_t along = ByteSin(rel + 64);
    if (along > 0)
    {
        // Both factors are halved so that their product stays within 2^30; two full ones would
        // reach 2^32. Shifted down by 13, the largest push is 2^17, two whole units.
        const std::int32_t k = along >> 1;
        ship.x += ((ByteSin(world) >> 1) * k) >> 13;
        ship.y -= ((ByteSin(world + 64) >> 1) * k) >> 13;
    }
    std::int32_t s = ByteSin(rel);
    // A hit on the left bow may turn the ship only to the right, and one on the right bow only to
    // the left, so the bow never swings further into the other hull.
    if ((edge == 0 && s < 0) || (edge == 1 && s > 0))
        s = 0;
    // Negative ly lies towards the bow. Hits further aft leave speed alone and take no step back.
    if (ly < 0)
    {
        const std::int64_t inertia = BattleShipType::Of(type).contactInertia;
        const std::int64_t length = BattleShipType::Of(type).length;
        // Speed times inertia times the lever outgrows 32 bits at ordinary speeds.
        const std::int64_t v = ship.speed;
        // ly is negative, so the added term brakes. With lx 0 and ly equal to minus length, the
        // ship loses an eighth of its speed.
        ship.speed = static_cast<std::int32_t>(v + (inertia - lx) * v * ly / (length * inertia * 8));
        // Takes back one step of movement, on top of the push above.
        ship.x -= ship.velocityX;
        ship.y -= ship.velocityY;
    }
    // At most 65536 >> 6 = 1024, which is four of the 256 byte angles. The cast lets the heading
    // wrap past a full turn.
    return static_cast<std::uint16_t>(ship.heading + (s >> 6));
}

using ::Distance;

// The using-declaration above keeps the global overload for offsets visible; this one would
// otherwise hide it and the call inside would not compile.
std::int32_t Distance(const BattleShip& a, const BattleShip& b)
{
    return Distance(Whole(b.x) - Whole(a.x), Whole(b.y) - Whole(a.y));
}

// The sum of both axis gaps, never less than the straight distance: 150 across and 100 down give
// 250, beyond MarkAvoidance's limit of 220.
std::int32_t Manhattan(const BattleShip& a, const BattleShip& b)
{
    return std::abs(Whole(a.x) - Whole(b.x)) + std::abs(Whole(a.y) - Whole(b.y));
}

// Acts only while the follower is the faster ship. The floor at 0 matters: a target of 60 less 100
// would otherwise wrap to 216 in the byte.
void LowerSail(BattleShip& follower, const BattleShip& ahead)
{
    if (follower.speed > ahead.speed)
        follower.sailTarget = static_cast<std::uint8_t>(std::max(follower.sailTarget - 100, 0));
}
} // namespace

// May be called for both orders of a pair: the lower slot has to come first for anything to
// happen, so each meeting is handled once.
void SeaBattleBase::HandleShipContact(std::uint32_t first, std::uint32_t second)
{
    const BattleShip* a = GetShip(first);
    const BattleShip* b = GetShip(second);
    if (a == nullptr || b == nullptr || !Afloat(*a))
        return;
    if (a->side == b->side)
    {
        Collide(first, second);
        return;
    }
    if (first >= second)
        return;
    // A ship already held in a boarding can still be bumped, but no second boarding starts from
    // it.
    if (HasFlag(*a, BATTLESHIP_GRAPPLED) || HasFlag(*b, BATTLESHIP_GRAPPLED))
        Collide(first, second);
    else
        BoardingContact(first, second);
}

// Returns true only when the hulls really cross and both ships have been moved; on false neither
// ship has changed.
bool SeaBattleBase::Collide(std::uint32_t first, std::uint32_t second)
{
    BattleShip* a = GetShip(first);
    BattleShip* b = GetShip(second);
    if (first >= second || a == nullptr || b == nullptr || !Afloat(*a) || !Afloat(*b))
        return false;
    // The constant 100 keeps the mass above zero for a ship without a live record, since Heel
    // divides by it.
    const auto mass = [](const BattleShip& ship)
    {
        const CSchiff* record = World::GetLiveSchiff(ship.shipIndex & 0xFFFF);
        return (record != nullptr ? Whole(record->hull) : 0) + 100;
    };
    const std::int32_t massA = mass(*a);
    const std::int32_t massB = mass(*b);
    Point contact{};
    if (!HullOverlap(first, second, contact.x, contact.y))
        return false;

    // Each contact adds 8 up to a cap of 24, so three in a row from zero fill the lock.
    a->turnLock = static_cast<std::uint8_t>(std::min(a->turnLock + 8, 24));
    b->turnLock = static_cast<std::uint8_t>(std::min(b->turnLock + 8, 24));

    const std::int32_t dx = Whole(a->x) - Whole(b->x);
    const std::int32_t dy = Whole(a->y) - Whole(b->y);
    Heel(*a, dx, dy, massA, massB);
    Heel(*b, -dx, -dy, massB, massA);

    Point hitA{};
    Point hitB{};
    std::int32_t edgeA = SternEdge;
    std::int32_t edgeB = SternEdge;
    // The line runs from the other ship's centre through the contact point. Both hits are found
    // before either Rebound, because Rebound moves the ships and HitEdge places the hulls from
    // their positions.
    HitEdge(first, Whole(b->x), Whole(b->y), contact.x, contact.y, hitA.x, hitA.y, edgeA);
    HitEdge(second, Whole(a->x), Whole(a->y), contact.x, contact.y, hitB.x, hitB.y, edgeB);
    const std::uint16_t headingA = Rebound(*a, hitA, edgeA);
    const std::uint16_t headingB = Rebound(*b, hitB, edgeB);
    a->heading = headingA;
    b->heading = headingB;

    // A grappled pair lies alongside and grinds without the crash.
    if (IsViewed() && a->flags != BATTLESHIP_GRAPPLED && b->flags != BATTLESHIP_GRAPPLED)
    {
        if (SituationSoundPlayer* sounds = g_pSituationSoundPlayer)
            sounds->PlayBattleSound(27, static_cast<std::uint32_t>(GetVolume(Whole(a->x), Whole(a->y))),
                                    static_cast<std::uint32_t>(GetPan(Whole(a->x))));
    }
    return true;
}

// Boats and gun towers leave before Collide, so an enemy pair with one of them neither boards nor
// bumps here.
void SeaBattleBase::BoardingContact(std::uint32_t first, std::uint32_t second)
{
    BattleShip* a = GetShip(first);
    BattleShip* b = GetShip(second);
    if (a == nullptr || b == nullptr)
        return;
    for (const BattleShip* ship : {a, b})
    {
        const std::uint8_t type = ship->GetType();
        if (type == SCHIFF_RETTUNGSBOOT || type == SCHIFF_KANONENTURM)
            return;
    }
    if (!Collide(first, second))
        return;
    // Each captain is asked separately, and one willing side is enough to lock both ships
    // together.
    const bool aBoards = a->WantsToBoard(*b, 0) && (a->CanOvercome(*b, 0) || !HasFlag(*b, BATTLESHIP_CAPTURED));
    const bool bBoards = b->WantsToBoard(*a, 0) && (b->CanOvercome(*a, 0) || !HasFlag(*a, BATTLESHIP_CAPTURED));
    if (!aBoards && !bBoards)
        return;
    a->flags |= BATTLESHIP_GRAPPLED;
    b->flags |= BATTLESHIP_GRAPPLED;
    // Each ship now targets the other, whatever it aimed at before.
    a->target = static_cast<std::uint16_t>(second);
    b->target = static_cast<std::uint16_t>(first);
    if (IsViewed())
    {
        if (SituationSoundPlayer* sounds = g_pSituationSoundPlayer)
            sounds->PlayBoardingSound(static_cast<std::uint32_t>(GetPan(Whole(a->x))));
    }
}

// Tests each edge of one hull against each of the other, 25 pairs, and returns the mean of the
// crossing points. Only crossing outlines count; without any, hitX and hitY stay untouched.
bool SeaBattleBase::HullOverlap(std::uint32_t first, std::uint32_t second, std::int32_t& hitX, std::int32_t& hitY) const
{
    const BattleShip* a = GetShip(first);
    const BattleShip* b = GetShip(second);
    if (a == nullptr || b == nullptr || HasFlag(*a, BATTLESHIP_CAPTURED) || HasFlag(*b, BATTLESHIP_CAPTURED))
        return false;
    const Outline hullA = PlaceHull(*a);
    const Outline hullB = PlaceHull(*b);
    std::int64_t sumX = 0;
    std::int64_t sumY = 0;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < hullA.size(); ++i)
    {
        const Point p = hullA[i];
        const Point& pEnd = hullA[(i + 1) % hullA.size()];
        const std::int64_t rx = pEnd.x - p.x;
        const std::int64_t ry = pEnd.y - p.y;
        for (std::size_t j = 0; j < hullB.size(); ++j)
        {
            const Point q = hullB[j];
            const Point& qEnd = hullB[(j + 1) % hullB.size()];
            const std::int64_t sx = qEnd.x - q.x;
            const std::int64_t sy = qEnd.y - q.y;
            // Solves p + t·r = q + u·s, keeping t and u as numerators over den. For p (0, 0), r
            // (10, 0), q (4, −5) and s (0, 10), den is 100, alongA 40 and alongB 50: they cross at
            // (4, 0).
            std::int64_t den = Cross(rx, ry, sx, sy);
            std::int64_t alongA = Cross(q.x - p.x, q.y - p.y, sx, sy);
            std::int64_t alongB = Cross(q.x - p.x, q.y - p.y, rx, ry);
            // With den positive, the range checks below need no division and no case for the sign.
            if (den < 0)
            {
                den = -den;
                alongA = -alongA;
                alongB = -alongB;
            }
            // Parallel edges have den 0 and are skipped, which also guards the division below.
            if (den <= 0 || alongA < 0 || alongA > den || alongB < 0 || alongB > den)
                continue;
            sumX += p.x + rx * alongA / den;
            sumY += p.y + ry * alongA / den;
            ++count;
        }
    }
    if (count == 0)
        return false;
    hitX = static_cast<std::int32_t>(sumX / count);
    hitY = static_cast<std::int32_t>(sumY / count);
    return true;
}

// Finds the edge that a line from (x0, y0) through (x1, y1) meets first. On a miss the hit stays
// at (x1, y1) and edge keeps the caller's value, so callers must set it beforehand.
bool SeaBattleBase::HitEdge(std::uint32_t slot, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            std::int32_t& hitX, std::int32_t& hitY, std::int32_t& edge) const
{
    hitX = x1;
    hitY = y1;
    const BattleShip* ship = GetShip(slot);
    if (ship == nullptr)
        return false;
    const Outline hull = PlaceHull(*ship);
    const std::int64_t sx = x1 - x0;
    const std::int64_t sy = y1 - y0;
    std::int64_t best = -1;
    for (std::size_t k = 0; k < hull.size(); ++k)
    {
        const std::int64_t startX = hull[k].x - x0;
        const std::int64_t startY = hull[k].y - y0;
        const Point& end = hull[(k + 1) % hull.size()];
        const std::int64_t ex = end.x - hull[k].x;
        const std::int64_t ey = end.y - hull[k].y;
        std::int64_t den = Cross(sx, sy, ex, ey);
        std::int64_t alongEdge = Cross(startX, startY, sx, sy);
        // Scaled so that 256 means exactly (x1, y1). There is no upper limit: for a line from 0 to
        // 100 and an edge at 150, u is 384 and the hit 100 · 384 >> 8 = 150.
        std::int64_t alongLine = Cross(startX, startY, ex, ey) * 256;
        if (den < 0)
        {
            den = -den;
            alongEdge = -alongEdge;
            alongLine = -alongLine;
        }
        if (den <= 0 || alongEdge < 0 || alongEdge > den || alongLine < 0)
            continue;
        const std::int64_t u = alongLine / den;
        // The smallest u is nearest to the start; on a tie the earlier edge stays.
        if (best < 0 || u < best)
        {
            best = u;
            edge = static_cast<std::int32_t>(k);
        }
    }
    if (best < 0)
        return false;
    hitX = static_cast<std::int32_t>(x0 + ((sx * best) >> 8));
    hitY = static_cast<std::int32_t>(y0 + ((sy * best) >> 8));
    return true;
}

void SeaBattleBase::CheckApproach(std::uint32_t first, std::uint32_t second)
{
    if (IsTownBattle())
        return;
    const BattleShip* a = GetShip(first);
    const BattleShip* b = GetShip(second);
    if (a == nullptr || b == nullptr)
        return;
    if ((a->flags & (BATTLESHIP_SINKING | BATTLESHIP_GONE | BATTLESHIP_GRAPPLED)) != 0 || !Afloat(*b))
        return;
    // A freshly ordered ship goes where it was told.
    if (stepCounter - a->orderTime < 25)
        return;
    // Close to a ship it means to board, A marks nothing at all, not even for other ships, so that
    // no danger turns it away in the last 200 units.
    const BattleShip* aimedAt = GetShip(a->target);
    if (aimedAt != nullptr && a->WantsToBoard(*aimedAt, 0) && !HasFlag(*aimedAt, BATTLESHIP_GRAPPLED) &&
        Distance(*a, *aimedAt) < 200)
        return;

    const std::int32_t d = Distance(*a, *b);
    // The longer ship sets the reach for both. A length of 210 gives 6 · 210 / 5 + 180 = 432.
    const std::int32_t reach =
        std::max(6 * BattleShipLength(a->GetType()) / 5 + 180, 6 * BattleShipLength(b->GetType()) / 5 + 180);
    if (d >= reach)
        return;
    const double q = static_cast<double>(d) / reach;
    // Runs from 1.5 at no distance down to just above 0.5 at the reach; half way, at 216 of 432,
    // it is 1.0 and f counts in full.
    const double u = 1.5 - q;

    const bool targetsB = a->target == second;
    const bool hasTarget = a->target != 65535;
    double f = 0;
    bool narrow = false;
    if (a->side != b->side)
    {
        const bool aWants = a->WantsToBoard(*b, 0);
        // A ship under a boarding order that neither acts on its own nor has a target yet keeps
        // clear of no enemy.
        if (a->boardOrder != 0 && a->autonomous == 0 && !hasTarget)
            return;
        // The order of the cases matters: withdrawing outranks all else, and once the first four
        // have failed, A is known to want to board B.
        if (HasFlag(*a, BATTLESHIP_WITHDRAWING))
            f = 40, narrow = false;
        else if (targetsB && b->target == first && b->WantsToBoard(*a, 0) && !aWants)
            f = 36, narrow = false;
        else if (!aWants && !targetsB)
            f = 32, narrow = false;
        else if (targetsB && !aWants)
            f = 24, narrow = true;
        else if (HasFlag(*b, BATTLESHIP_GRAPPLED))
            f = 20, narrow = true;
        else if (HasFlag(*b, BATTLESHIP_CAPTURED))
            f = 16, narrow = true;
        else if (!targetsB)
            f = 24, narrow = true;
        else
            return; // on its way to board B
    }
    else if (HasFlag(*b, BATTLESHIP_GRAPPLED))
        f = 20, narrow = true;
    else if (targetsB || HasFlag(*b, BATTLESHIP_CAPTURED))
        f = 16, narrow = true;
    else
        f = 28, narrow = false;
    MarkAvoidance(first, second, static_cast<std::int32_t>(u * f), ApproachWidth(d, reach, narrow));
}

// Writes only into A's danger map; the sail part further down may slow either ship.
void SeaBattleBase::MarkAvoidance(std::uint32_t first, std::uint32_t second, std::int32_t height, std::int32_t width)
{
    BattleShip* a = GetShip(first);
    BattleShip* b = GetShip(second);
    if (a == nullptr || b == nullptr)
        return;
    const std::int32_t bearing = ByteAtan2(Whole(b->x) - Whole(a->x), Whole(b->y) - Whole(a->y));
    // A triangle of danger around the bearing, falling from height to 0 over width angles to either side. With
    // no width it would hold nothing.
    if (width > 0)
    {
        // Spreads the fall in whole numbers, acc carrying the remainder. Height 10 and width 4
        // give 8 at the bearing, then 6, 3, 1 and 0.
        std::int32_t h = height;
        std::int32_t acc = 0;
        for (std::int32_t i = 0; i <= width; ++i)
        {
            acc += height;
            while (acc > width)
            {
                acc -= width;
                h = std::max(h - 1, 0);
            }
            // At i = 0 both angles are the bearing itself, which is therefore raised twice.
            for (const std::int32_t angle : {bearing + i, bearing - i})
            {
                std::uint8_t& danger = a->dangerMap[static_cast<std::uint8_t>(angle & 255)];
                // Danger from several ships adds up and stops at 255 instead of wrapping to a low
                // value.
                danger = static_cast<std::uint8_t>(std::min(danger + h, 255));
            }
        }
    }

    if (a->side != b->side || HasFlag(*b, BATTLESHIP_CAPTURED) || a->selected != 0 || b->selected != 0 ||
        Manhattan(*a, *b) >= 220)
        return;
    // Shifting both angles by half a turn catches pairs across the wrap: 250 and 3 differ by 247,
    // but shifted to 122 and 131 by only 9, so they are not apart.
    const auto apart = [](std::int32_t p, std::int32_t q)
    { return std::abs(p - q) > 9 && std::abs(((p + 128) & 255) - ((q + 128) & 255)) > 9; };
    // Being close in either course or heading is enough to go on.
    if (apart(a->course, b->course) && apart(a->GetHeadingByte(), b->GetHeadingByte()))
        return;
    const BattleShip* targetA = a->target != 65535 ? GetShip(a->target) : nullptr;
    const BattleShip* targetB = b->target != 65535 ? GetShip(b->target) : nullptr;
    if (targetA == nullptr || targetB == nullptr)
    {
        // A ship that targets the other follows it; otherwise the higher slot does, which picks
        // the same ship in whichever order the pair comes.
        BattleShip* follower = b;
        if (a->target == second)
            follower = a;
        else if (b->target == first)
            follower = b;
        else
            follower = first > second ? a : b;
        LowerSail(*follower, follower == a ? *b : *a);
        return;
    }
    // The ship further from its own target gives way, so the one nearer its goal keeps its speed.
    if (Manhattan(*b, *targetB) > Manhattan(*a, *targetA))
        LowerSail(*b, *a);
    else if (Manhattan(*a, *targetA) > Manhattan(*b, *targetB))
        LowerSail(*a, *b);
    else
        LowerSail(*b, *a);
}
