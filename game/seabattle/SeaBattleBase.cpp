/*
 * Finds the battle ships that are close to each other or on land, and gives sounds their pan and
 * volume. BuildExtents lists the start and end of two boxes per ship on both axes; UpdateContacts
 * then moves and sorts these entries, which keeps bit masks of overlapping slots up to date. Pairs
 * that overlap on both axes go to HandleShipContact and CheckApproach, and CoastContact tests hull
 * points against the obstacle grid that LoadCollisionMap fills. BuildExtents has to run before
 * UpdateContacts, and again when a ship takes an empty slot.
 */
#include "SeaBattleBase.h"

#include "ArchiveFile.h"
#include "BattleServices.h"
#include "BattleShip.h"
#include "ByteAngle.h"
#include "Schiff.h"
#include "SituationSoundPlayer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::int32_t BattleShipLength(std::uint8_t type)
{
    return BattleShipType::Of(type).length;
}

SeaBattleBase::SeaBattleBase()
{
    landingFlag = 0;
}

SeaBattleBase::~SeaBattleBase()
{
    // The slots own their ships: a pointer from GetShip must not be deleted by its receiver.
    for (BattleShip*& ship : ships)
    {
        delete ship;
        ship = nullptr;
    }
}

BattleShip* SeaBattleBase::GetShip(std::uint32_t slot) const
{
    const std::uint16_t s = static_cast<std::uint16_t>(slot);
    return s < SlotCount ? ships[s] : nullptr;
}

std::int32_t SeaBattleBase::GetPan(std::int32_t px) const
{
    // 63 is the middle: a sound 320 units to the right gives 320 / 16 + 63 = 83. The ends 0 and
    // 127 are reached 1008 units to the left and 1024 to the right.
    const std::int32_t pan = (px - listenerX) / 16 + 63;
    return pan < 0 ? 0 : (pan > 127 ? 127 : pan);
}

std::int32_t SeaBattleBase::GetVolume(std::int32_t px, std::int32_t py) const
{
    const double dx = static_cast<double>(px) - listenerX;
    const double dy = static_cast<double>(py) - listenerY;
    std::int32_t d = static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
    if (d > 3000)
        d = 3000;
    // Volume 100 holds up to 800 units, (4000 - 800) / 32; 1600 units give 75, and the limit of
    // 3000 leaves 31, so a distant sound never falls silent.
    const std::int32_t volume = (4000 - d) / 32;
    return volume > 100 ? 100 : volume;
}

std::int32_t SeaBattleBase::GetViewRange() const
{
    // The side of the area. CoastContact spreads the 256 grid cells over it, so a cell is 15.625
    // units wide in a town battle and 31.25 at sea.
    return IsTownBattle() ? 4000 : 8000;
}

// ---------------------------------------------------------------------------------------------------------------
// Sweep and prune

namespace
{
// Insertion sort that keeps the overlap masks: an end passing a start opens an overlap, a start passing an end
// closes it. Equal coordinates do not move, so boxes that only touch do not overlap.
void SortExtents(std::array<SeaBattleBase::Extent, 80>& list, std::array<std::uint32_t, 20>& mask,
                 std::uint8_t shipCount)
{
    const int count = 2 * shipCount;
    for (int i = 1; i < count; ++i)
    {
        const SeaBattleBase::Extent key = list[i];
        // An end carries its slot + 128, which leaves the low five bits alone: & 31 gives the slot
        // for both kinds, and a tag below 32 is a start.
        const std::uint32_t keySlot = key.tag & 31;
        const bool keyStart = key.tag < 32;
        int j = i - 1;
        // Each exchange corrects the bits of one pair, so the masks must fit the list's order
        // before the sort. Example: ship 0 spans 10 to 30, ship 1 spans 20 to 40. In 10, 30, 20,
        // 40 the start 20 moves before the end 30, and both ships get each other's bit.
        for (; j >= 0 && list[j].coordinate > key.coordinate; --j)
        {
            const SeaBattleBase::Extent& e = list[j];
            const std::uint32_t eSlot = e.tag & 31;
            const bool eStart = e.tag < 32;
            if (!eStart && keyStart)
            {
                mask[eSlot] |= 1u << keySlot;
                mask[keySlot] |= 1u << eSlot;
            }
            else if (eStart && !keyStart)
            {
                mask[eSlot] &= ~(1u << keySlot);
                mask[keySlot] &= ~(1u << eSlot);
            }
            list[j + 1] = e;
        }
        list[j + 1] = key;
    }
}

} // namespace

void SeaBattleBase::SortNearX()
{
    SortExtents(nearExtentsX, nearMaskX, extentShipCount);
}

void SeaBattleBase::SortNearY()
{
    SortExtents(nearExtentsY, nearMaskY, extentShipCount);
}

void SeaBattleBase::SortFarX()
{
    SortExtents(farExtentsX, farMaskX, extentShipCount);
}

void SeaBattleBase::SortFarY()
{
    SortExtents(farExtentsY, farMaskY, extentShipCount);
}

// Writes each ship's start and end side by side, as if no boxes overlapped. That order fits the
// cleared masks, so the sorts find the real overlaps by their exchanges.
void SeaBattleBase::BuildExtents()
{
    extentShipCount = 0;
    int n = 0;
    for (std::uint16_t s = 0; s < SlotCount; ++s)
    {
        const BattleShip* ship = ships[s];
        if (ship == nullptr)
            continue;
        const std::int16_t length = static_cast<std::int16_t>(BattleShipLength(ship->GetType()));
        const std::int16_t half = static_cast<std::int16_t>(length / 2);
        const std::int16_t px = Whole(ship->x);
        const std::int16_t py = Whole(ship->y);
        const auto add = [&](std::array<Extent, 80>& list, std::int16_t centre, std::int16_t side)
        {
            list[n] = {static_cast<std::int16_t>(centre - side), s};
            list[n + 1] = {static_cast<std::int16_t>(centre + side), static_cast<std::uint16_t>(s + 128)};
        };
        // Near boxes reach half a length to each side, far boxes a whole one: length 100 at 500
        // spans 450 to 550 and 400 to 600.
        add(nearExtentsX, px, half);
        add(nearExtentsY, py, half);
        add(farExtentsX, px, length);
        add(farExtentsY, py, length);
        n += 2;
        ++extentShipCount;
    }
    nearMaskX.fill(0);
    nearMaskY.fill(0);
    farMaskX.fill(0);
    farMaskY.fill(0);
    SortNearX();
    SortNearY();
    SortFarX();
    SortFarY();
}

// Order and masks stay as they were, so a sort must follow before the masks are read. While ships
// move little, the lists stay nearly sorted and need few exchanges.
void SeaBattleBase::RefreshExtents()
{
    const int count = 2 * extentShipCount;
    const auto refresh = [this, count](std::array<Extent, 80>& list, bool alongX, bool far)
    {
        for (int i = 0; i < count; ++i)
        {
            Extent& e = list[i];
            const BattleShip* ship = ships[e.tag & 31];
            if (ship == nullptr)
                continue;
            const std::int16_t length = static_cast<std::int16_t>(BattleShipLength(ship->GetType()));
            const std::int16_t side = far ? length : static_cast<std::int16_t>(length / 2);
            const std::int16_t centre = Whole(alongX ? ship->x : ship->y);
            e.coordinate = static_cast<std::int16_t>(e.tag < 32 ? centre - side : centre + side);
        }
    };
    refresh(nearExtentsX, true, false);
    refresh(nearExtentsY, false, false);
    refresh(farExtentsX, true, true);
    refresh(farExtentsY, false, true);
}

void SeaBattleBase::UpdateContacts()
{
    RefreshExtents();
    SortNearX();
    SortNearY();
    SortFarX();
    SortFarY();
    for (std::uint32_t s = 0; s < SlotCount; ++s)
    {
        std::uint32_t m = nearMaskX[s] & nearMaskY[s];
        // The shift lets a slot through only if it has a partner with a higher number, but the
        // loop then takes its lower partners too. Ships 0 and 1 alone give one call, (0, 1); if 0,
        // 1 and 2 all overlap, slot 1 is paired with both 0 and 2.
        if ((m >> s) != 0)
        {
            for (std::uint32_t k = 0; k < SlotCount; ++k)
                if ((m & (1u << k)) != 0)
                    HandleShipContact(s, k);
        }
        m = farMaskX[s] & farMaskY[s];
        if ((m >> s) != 0)
        {
            for (std::uint32_t k = 0; k < SlotCount; ++k)
            {
                if ((m & (1u << k)) != 0)
                {
                    CheckApproach(s, k);
                    CheckApproach(k, s);
                }
            }
        }
    }
    CoastContact();
}

// ---------------------------------------------------------------------------------------------------------------
// Coast

namespace
{
// A test point: its angle from the heading in 256ths of a turn, its distance from the centre as
// length / divisor, and the weight of the turn away from land.
struct CoastSample
{
    std::int32_t angle;
    std::int32_t divisor;
    std::int32_t turnWeight;
};
constexpr CoastSample CoastSamples[9] = {{213, 12, 1}, {242, 4, 2}, {14, 4, 2},  {43, 12, 1}, {71, 12, 0},
                                         {100, 8, 0},  {128, 4, 0}, {156, 8, 0}, {185, 12, 0}};
// The first four samples lie ahead, two on each side of the heading (242 is -14, 213 is -43); this
// number must match their place in the table.
constexpr int BowSamples = 4;
} // namespace

void SeaBattleBase::CoastContact()
{
    const float scale = 256.0f / static_cast<float>(GetViewRange());
    // Ships fill the slots from 0 without gaps, so an empty slot ends the loop.
    for (std::uint32_t s = 0; s < SlotCount && ships[s] != nullptr; ++s)
    {
        BattleShip& ship = *ships[s];
        const std::uint8_t type = ship.GetType();
        if (type >= SCHIFF_RETTUNGSBOOT || ship.sinkProgress != 0)
            continue;
        const std::int32_t length = BattleShipLength(type);
        const std::int32_t px = Whole(ship.x);
        const std::int32_t py = Whole(ship.y);
        std::int32_t theta[9];
        bool land[9];
        // All nine points are tested before the ship moves, so the push from one does not change
        // the result of another. Points off the grid count as water.
        for (int i = 0; i < 9; ++i)
        {
            const CoastSample& sample = CoastSamples[i];
            theta[i] = ship.GetHeadingByte() + sample.angle;
            const std::int32_t d = length / sample.divisor;
            const std::int32_t sx = px + ((d * ByteSin(theta[i])) >> 16);
            const std::int32_t sy = py + ((d * ByteSin(theta[i] - 64)) >> 16);
            const std::int32_t cx = static_cast<std::int32_t>(static_cast<float>(sx) * scale);
            const std::int32_t cy = static_cast<std::int32_t>(static_cast<float>(sy) * scale);
            land[i] = cx >= 0 && cx < GridSide && cy >= 0 && cy < GridSide && GetObstacle(cx, cy) != 0;
        }
        for (int i = 0; i < 9; ++i)
        {
            if (!land[i])
                continue;
            const CoastSample& sample = CoastSamples[i];
            // Positive for the four bow points alone: angle 14 gives 49, angle 71 gives -8. The
            // push runs opposite to the point's direction, half a turn from it.
            if (ByteSin(63 - sample.angle) > 0)
            {
                ship.x += ByteSin(theta[i] + 128);
                ship.y += ByteSin(theta[i] + 64);
            }
            // The sign turns the bow away from the side that touches; with land on both sides the
            // turns nearly cancel, while slowing and damage add up. Weight 0 gives r = 0, raised
            // to 17000, so those points add a fixed 17000 >> 6 = 265 to the heading.
            std::int32_t r = ByteSin(sample.angle - 128) * sample.turnWeight;
            if (std::abs(r) < 17000)
                r = 17000;
            ship.heading = static_cast<std::uint16_t>(ship.heading + (r >> 6));
            if (i < BowSamples)
            {
                // Both d and contactInertia are divisors, so a type needs a length of at least 12
                // and an inertia other than 0. With d 20, along 18, across 7 and inertia 100, a
                // speed of 1000 loses 107 * 1000 * 18 / 16000 = 120.
                const std::int64_t d = length / sample.divisor;
                const std::int64_t inertia = BattleShipType::Of(type).contactInertia;
                const std::int64_t along = (d * ByteSin(sample.angle + 64)) >> 16;
                const std::int64_t across = std::llabs((d * ByteSin(sample.angle - 128)) >> 16);
                // The product of speed, inertia and distance outgrows 32 bits at ordinary speeds.
                const std::int64_t v = ship.speed;
                const std::int64_t slowed = v - (across + inertia) * v * along / (d * inertia * 8);
                // For a negative speed the formula gives a larger value, and the ship keeps its
                // own.
                if (slowed < v)
                    ship.speed = static_cast<std::int32_t>(slowed);
                ship.x -= 2 * ship.velocityX;
                ship.y -= 2 * ship.velocityY;
            }
            // Only the sound depends on the viewer; the damage is counted outside, alike on every
            // machine.
            if (IsViewed() && ship.flags != BATTLESHIP_GRAPPLED)
            {
                if (SituationSoundPlayer* sounds = g_pSituationSoundPlayer)
                    sounds->PlayBattleSound(28, static_cast<std::uint32_t>(GetVolume(Whole(ship.x), Whole(ship.y))),
                                            static_cast<std::uint32_t>(GetPan(Whole(ship.x))));
            }
            ship.pendingHullDamage = static_cast<std::uint16_t>(ship.pendingHullDamage + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Collision maps

void SeaBattleBase::LoadCollisionMap(std::uint8_t town)
{
    // Cleared first, so that each early return leaves open water.
    obstacleGrid.fill(0);
    char name[40];
    std::snprintf(name, sizeof name, "Collisionmaps\\Town%u.raw", static_cast<unsigned>(town));
    ArchiveFile file;
    if (file.Open(name) == nullptr)
        return;
    std::array<std::uint8_t, MapSize> map{};
    const std::uint32_t read = file.Read(map.data(), static_cast<std::uint32_t>(map.size()));
    file.Close();
    // A map cut short would put land where the town has none: the battle is fought on open water.
    if (read != map.size())
        return;
    BuildObstacleGrid(map.data(), obstacleGrid.data());
}

void SeaBattleBase::BuildObstacleGrid(const std::uint8_t* map, std::uint8_t* grid)
{
    constexpr int N = GridSide;
    const auto at = [grid](int r, int c) -> std::uint8_t& { return grid[r * N + c]; };
    const auto sample = [&at](int r, int c) -> std::uint8_t
    { return r >= 0 && r < N && c >= 0 && c < N ? at(r, c) : std::uint8_t{0}; };
    for (int i = 0; i < N * N; ++i)
        grid[i] = 0;

    // The 64 samples of a side go to cells 1, 5 and so on up to 253; the doublings below fill the
    // cells between.
    for (int j = 0; j < MapSide; ++j)
        for (int i = 0; i < MapSide; ++i)
            at(4 * j + 1, 4 * i + 1) = map[j * MapSide + i] != 0 ? 1 : 0;

    // Land with fewer than four land neighbours goes; the border counts as one neighbour.
    bool marked[MapSide][MapSide] = {};
    for (int r = 1; r < N; r += 4)
    {
        for (int c = 1; c < N; c += 4)
        {
            if (at(r, c) == 0)
                continue;
            int count = 0;
            if (r >= 4)
                count += at(r - 4, c);
            if (r + 4 < N)
                count += at(r + 4, c);
            if (c >= 4)
                count += at(r, c - 4);
            if (c + 4 < N)
                count += at(r, c + 4);
            // The border adds one even in a corner: two neighbours and the border make 3, so
            // corner land always goes, while other edge land stays if its three neighbours are
            // land.
            if (r < 4 || c < 4 || r >= 252 || c >= 252)
                ++count;
            marked[r / 4][c / 4] = count < 4;
        }
    }
    // Cleared in a second pass, so that land about to go still counts for its neighbours.
    for (int r = 1; r < N; r += 4)
        for (int c = 1; c < N; c += 4)
            if (marked[r / 4][c / 4])
                at(r, c) = 0;

    const auto write = [&at](int r, int c, std::uint8_t value)
    {
        if (r < N && c < N)
            at(r, c) = value;
    };
    // First doubling, from a spacing of 4 to 2: a cell between two samples is land if both are,
    // the middle of four if either diagonal is. Land at 1 and 5 fills 3, and the next pass fills 2
    // and 4.
    for (int r = 1; r < N; r += 4)
    {
        for (int c = 1; c < N; c += 4)
        {
            const std::uint8_t g = at(r, c);
            write(r + 2, c, g & sample(r + 4, c));
            write(r, c + 2, g & sample(r, c + 4));
            write(r + 2, c + 2, (g & sample(r + 4, c + 4)) | (sample(r + 4, c) & sample(r, c + 4)));
        }
    }
    // Second doubling, to single cells. It ends at 253 because it reads two cells ahead, up to
    // 255.
    for (int r = 1; r <= 253; r += 2)
    {
        for (int c = 1; c <= 253; c += 2)
        {
            const std::uint8_t g = at(r, c);
            at(r + 1, c) = g & at(r + 2, c);
            at(r, c + 1) = g & at(r, c + 2);
            at(r + 1, c + 1) = (g & at(r + 2, c + 2)) | (at(r + 2, c) & at(r, c + 2));
        }
    }

    // The outer cells copy the nearest finished line: 0 from 1, 254 and 255 from 253. The last
    // rows come after the last columns, so they take over row 253 with its ends filled.
    for (int r = 0; r < N; ++r)
        at(r, 0) = at(r, 1);
    for (int k = 1; k < N; ++k)
        at(0, k) = at(1, k);
    for (int r = 1; r < N; ++r)
        at(r, 254) = at(r, 255) = at(r, 253);
    for (int k = 1; k < N; ++k)
        at(254, k) = at(255, k) = at(253, k);
}
