/*
 * Chooses ammunition, picks targets, aims broadsides and flies the shots of ships and cannon
 * towers. For ships, FireAtWill finds a target abeam, AimBroadside bends the aim into the guns'
 * arc and range, and OrderBroadside starts the reload and stores the aim that FireProjectile later
 * reads for each gun. Towers go their own way through OperateTower, which waits until
 * SetTowerPosition has given them a place. Reloads, stocks and random draws belong to the battle
 * on every machine, whereas barrels, balls and sounds are left to the machine that views it.
 */
#include "BattleShip.h"

#include "BattleServices.h"
#include "BattleShot.h"
#include "ByteAngle.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SimRandom.h"
#include "SituationSoundPlayer.h"
#include "World.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// BattleShot::Of indexes the rows by shot kind, so their order must match the kind numbers. The
// negative entry marks a shot that draws on no stock.
constexpr BattleShot Shots[4] = {
    {2, 220, 400, 75, 10, 15, 20},
    {3, 210, 380, 15, 10, 30, 50},
    {4, 190, 380, 5, 75, 8, 10},
    {-1, 240, 520, 150, 90, 45, 60},
};

// Heights in the 3D scene by ship type, for the elevation of a shot.
struct AimHeights
{
    std::int32_t gun, deck, mastTop;
};
// HeightsOf indexes the rows by ship type and uses the first for an unknown type.
constexpr AimHeights Heights[SCHIFF_TYPE_COUNT] = {
    {20, 28, 77},  {20, 25, 95},  {21, 25, 93},  {22, 29, 98},  {33, 41, 111}, {33, 45, 136}, {36, 47, 115},
    {36, 49, 183}, {46, 71, 192}, {47, 64, 181}, {33, 41, 111}, {33, 45, 136}, {0, 0, 0},     {90, 60, 90},
};

const AimHeights& HeightsOf(std::uint8_t type)
{
    return Heights[type < SCHIFF_TYPE_COUNT ? type : 0];
}

// The cannon of the ship's model at a gun position. The models whose cannons are not numbered along the side
// have their own rows; every other model numbers starboard 1 to n and then larboard n + 1 to 2n.
std::uint32_t GunNumber(std::uint8_t broadside, std::uint8_t type, std::uint32_t position)
{
    // Each row needs at least gunPorts / 2 entries for its type, since the check below bounds the
    // position by that number and not by the row's length.
    static constexpr std::uint8_t Schaluppe0[] = {10, 11, 12, 13, 14, 8, 9};
    static constexpr std::uint8_t Barke1[] = {1, 10, 2, 3, 4, 5, 6, 7, 8, 9};
    static constexpr std::uint8_t Linienschiff1[] = {1,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 20,
                                                     21, 22, 23, 24, 25, 3,  4,  5,  6,  7,  8,  9};
    const std::uint32_t n = BattleShipType::Of(type).gunPorts / 2;
    if (position >= n)
        return 0;
    if (broadside == 0 && type == SCHIFF_SCHALUPPE)
        return Schaluppe0[position];
    if (broadside == 1 && type == SCHIFF_BARKE)
        return Barke1[position];
    if (broadside == 1 && type == SCHIFF_LINIENSCHIFF)
        return Linienschiff1[position];
    // With 10 guns a side, position 3 is cannon 4 on starboard and 14 on larboard.
    return broadside == 1 ? position + 1 : n + position + 1;
}

// Moves the offset on by the target's travel: a velocity of 32768, half a unit per step, over 30
// steps adds 15. The product is taken in 64 bits because a 16.16 velocity times the steps can
// exceed 32.
std::int32_t Led(std::int32_t offset, std::int32_t velocity, std::int32_t steps)
{
    return offset + static_cast<std::int32_t>((static_cast<std::int64_t>(velocity) * steps) >> 16);
}

// The elevation that carries a ball of speed v over the offset to a target z higher, at most m radians.
double Elevation(std::int32_t dx, std::int32_t dy, std::int32_t z, double v, double m)
{
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // The flight time t is distance over speed, and the ball drops 12 * t * t on the way, which
    // the sine must make up together with z. At distance 240, speed 240 and equal height, t is 1
    // and s is 12 / 240 = 0.05.
    const double t = d / v;
    // A target on the muzzle needs no elevation; the ball would otherwise fly at a division by zero.
    const double s = t > 0.0 ? (12.0 * t + z / t) / v : 0.0;
    double a = 0.0;
    // From 1 upward the arcsine has no usable answer, so the gun goes to its limit. A negative
    // sine leaves it level, as the barrel is not lowered for a target far below.
    if (s >= 1.0)
        a = m;
    else if (s > 0.0)
        a = std::asin(s);
    return std::min(a, m);
}

// The range test comes first, so an owner outside the trader list, such as 255 for none, is simply
// not a player.
bool IsPlayersShip(std::uint8_t owner)
{
    const CHaendler* h = owner < World::GetHaendlerCount() ? World::GetHaendler(owner) : nullptr;
    return h != nullptr && h->IsPlayerHouse();
}

std::int32_t StockOf(const CKonvoi& konvoi, std::uint8_t kind)
{
    const std::int8_t stock = BattleShot::Of(kind).stock;
    // A shot without a stock number reports 1, so the tests for an empty stock let it pass.
    return stock < 0 ? 1 : konvoi.GetWeaponCount(static_cast<std::uint32_t>(stock));
}

// Withdrawing and grappled ships are not in the mask and can still be fired at.
constexpr std::uint8_t NotATarget = BATTLESHIP_GONE | BATTLESHIP_SINKING | BATTLESHIP_STRUCK | BATTLESHIP_CAPTURED;
} // namespace

const BattleShot& BattleShot::Of(std::uint8_t kind)
{
    return Shots[kind < 4 ? kind : 0];
}

// The steps a broadside takes to reload at a hundred percent: a full crew needs 200, the type's minimum crew
// twice as long.
std::int32_t BattleShip::ReloadTime() const
{
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    // The test for zero cannons also protects the division below.
    if (record == nullptr || record->cannons == 0 || record->crew == BattleShipType::Of(record->type).minCrew)
        return 200;
    // Two men per cannon reach the fastest value: 40 men on 20 cannons give 100, 20 men give 150.
    // Callers scale the result, to 200 percent after a broadside and 300 after a change of
    // ammunition.
    return std::max<std::int32_t>(100, 200 - (record->crew * 50) / record->cannons);
}

CKonvoi* BattleShip::GetPartyKonvoi() const
{
    const SeaBattle* battle = GetBattle();
    return battle != nullptr ? World::GetLiveKonvoi(battle->GetPartyConvoy(side)) : nullptr;
}

// Ships are known to the scene by slot and towers by their tower key plus 100, which keeps the two
// ranges apart. A tower slot without a key yields 100.
std::uint32_t BattleShip::GetSceneKey() const
{
    if (GetType() < SCHIFF_RETTUNGSBOOT)
        return slot;
    const SeaBattle* battle = GetBattle();
    return (battle != nullptr && slot < battle->towerKeys.size() ? battle->towerKeys[slot] : 0) + 100u;
}

void BattleShip::PlaySoundHere(std::uint32_t sound) const
{
    const SeaBattle* battle = GetBattle();
    SituationSoundPlayer* sounds = g_pSituationSoundPlayer;
    if (battle != nullptr && sounds != nullptr)
        sounds->PlayBattleSound(sound, static_cast<std::uint32_t>(battle->GetVolume(Whole(x), Whole(y))),
                                static_cast<std::uint32_t>(battle->GetPan(Whole(x))));
}

// Replaces an empty kind only for a player's ship that is autonomous, has a target or is
// withdrawing; otherwise the requested kind stands.
void BattleShip::SelectAmmunition(std::uint8_t kind)
{
    // A ship fires round, grape or chain; the towers' shot is theirs alone.
    SeaBattle* battle = GetBattle();
    if (battle == nullptr || kind > BATTLESHOT_CHAIN)
        return;
    std::uint8_t chosen = kind;
    const CKonvoi* konvoi = GetPartyKonvoi();
    if ((autonomous != 0 || target != 65535 || (flags & BATTLESHIP_WITHDRAWING) != 0) && konvoi != nullptr &&
        konvoi->owner < World::GetHaendlerCount() && IsPlayersShip(owner) && StockOf(*konvoi, kind) == 0)
    {
        // A ship that means to board wants the enemy's rigging and crew, not its hull.
        const BattleShip* aim = battle->GetShip(target);
        const bool boarding = boardOrder != 0 || (aim != nullptr && WantsToBoard(*aim, 0));
        static constexpr std::uint8_t Firing[3] = {BATTLESHOT_ROUND, BATTLESHOT_CHAIN, BATTLESHOT_GRAPE};
        static constexpr std::uint8_t Boarding[3] = {BATTLESHOT_CHAIN, BATTLESHOT_GRAPE, BATTLESHOT_ROUND};
        // The first stocked kind in the list wins. If grape is empty while round and chain are
        // there, a firing ship takes round and a boarding one chain. With nothing stocked the
        // requested kind stays.
        for (const std::uint8_t k : boarding ? Boarding : Firing)
        {
            if (k != kind && StockOf(*konvoi, k) > 0)
            {
                chosen = k;
                break;
            }
        }
    }
    // Choosing the loaded kind again must end here, or each repeated order would restart the
    // reload.
    if (chosen == ammunition)
        return;
    ammunition = chosen;
    World::Signals().ammunitionChanged.emit(battleIndex, slot, chosen);
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    const bool sideHasHit = side < 2 && battle->sideHits[side] != 0;
    // Changing shot costs a reload of both broadsides, but not in the first steps, nor in a sea
    // battle before the ship's side has scored a hit. That count is raised by ApplyDamage on the
    // enemy ship.
    if (battle->stepCounter > 5 && record != nullptr && record->cannons != 0 &&
        (battle->battleKind != BATTLE_KIND_SEA || sideHasHit))
    {
        const std::uint16_t r = static_cast<std::uint16_t>(ReloadTime() * 300 / 100);
        reload = {r, r};
        // The start value lies 100 above the remaining time, so a reload of 300 begins as 300 out
        // of 400.
        reloadStart = {static_cast<std::uint16_t>(r + 100), static_cast<std::uint16_t>(r + 100)};
    }
}

// Looks for a target on either beam and fires each loaded broadside at most once. With force set
// to 1, it falls back on the nearest ship of either half when both beams are empty.
void BattleShip::FireAtWill(std::uint8_t force)
{
    const SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr || record->cannons == 0 ||
        (flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING | BATTLESHIP_GRAPPLED | BATTLESHIP_STRUCK)) != 0 ||
        (reload[0] != 0 && reload[1] != 0))
        return;

    struct Nearest
    {
        const BattleShip* ship = nullptr;
        std::int32_t distance = 0;
        std::int32_t dx = 0, dy = 0;
    };
    const std::int32_t ownX = Whole(x);
    const std::int32_t ownY = Whole(y);
    const std::uint8_t h = GetHeadingByte();
    const std::int32_t s = BattleShot::Of(ammunition).speed;

    // Broadside 0 is larboard, 1 starboard; the nearest ship in a beam sector takes the broadside, friend or foe.
    Nearest sector[2];
    for (std::uint32_t o = 0; o < SeaBattleBase::SlotCount; ++o)
    {
        const BattleShip* other = battle->GetShip(o);
        if (o == slot || other == nullptr || (other->flags & NotATarget) != 0)
            continue;
        const std::int32_t d0x = Whole(other->x) - ownX;
        const std::int32_t d0y = Whole(other->y) - ownY;
        std::int32_t dx = d0x;
        std::int32_t dy = d0y;
        // The flight time depends on the distance to the led point, which depends on the flight
        // time, so four rounds bring the two together. A shot of speed 200 needs 20 steps for a
        // distance of 200.
        for (int i = 0; i < 4; ++i)
        {
            const std::int32_t t = Distance(dx, dy) * 20 / s;
            dx = Led(d0x, other->velocityX, t);
            dy = Led(d0y, other->velocityY, t);
        }
        const std::int32_t u = static_cast<std::uint8_t>(ByteAtan2(dx, dy) - h);
        const std::int32_t r = Distance(dx, dy);
        // Near ships fill a wider angle, so the sector widens by k: at distance 100, k is 20 and
        // starboard covers bearings 36 to 92. Limiting k to 55 avoids a division by zero and keeps
        // bearings 0 and 128, dead ahead and astern, out of both sectors.
        const std::int32_t k = r * r < 1369 ? 55 : 2000 / r;
        const bool inSector[2] = {u + k > 183 && u - k<201, u + k> 55 && u - k < 73};
        for (int b = 0; b < 2; ++b)
        {
            if (inSector[b] && (sector[b].ship == nullptr || r < sector[b].distance))
                sector[b] = {other, r, dx, dy};
        }
    }
    for (std::uint8_t b = 0; b < 2; ++b)
    {
        const Nearest& n = sector[b];
        // When the nearest ship in the sector is a friend, the broadside stays silent, even if an
        // enemy lies behind it.
        if (n.ship != nullptr && reload[b] == 0 && n.ship->side != side)
            AimBroadside(b, ownX + n.dx, ownY + n.dy, n.ship->slot);
    }
    // Any ship abeam rules out the fallback, including a friend or one facing a broadside that is
    // still reloading.
    if (force != 1 || sector[0].ship != nullptr || sector[1].ship != nullptr)
        return;

    // Ordered to fire with nothing abeam: the nearest ship of either half, unled.
    Nearest half[2];
    for (std::uint32_t o = 0; o < SeaBattleBase::SlotCount; ++o)
    {
        const BattleShip* other = battle->GetShip(o);
        if (o == slot || other == nullptr || (other->flags & NotATarget) != 0)
            continue;
        const std::int32_t dx = Whole(other->x) - ownX;
        const std::int32_t dy = Whole(other->y) - ownY;
        const std::int32_t r = Distance(dx, dy);
        const int b = static_cast<std::uint8_t>(ByteAtan2(dx, dy) - h) < 128 ? 1 : 0;
        if (half[b].ship == nullptr || r < half[b].distance)
            half[b] = {other, r, dx, dy};
    }
    for (int b = 0; b < 2; ++b)
    {
        if (reload[b] != 0)
            half[b] = {};
    }
    // Only one broadside answers the order: the nearer half, with starboard taking a tie. Halves
    // that are still reloading were emptied above.
    std::uint8_t kept = 1;
    if (half[1].ship == nullptr || (half[0].ship != nullptr && half[0].distance < half[1].distance))
        kept = 0;
    const Nearest& n = half[kept];
    if (n.ship != nullptr && n.ship->side != side)
        AimBroadside(kept, ownX + n.dx, ownY + n.dy, n.ship->slot);
}

void BattleShip::AimBroadside(std::uint8_t broadside, std::int32_t aimAtX, std::int32_t aimAtY,
                              std::uint16_t targetSlot)
{
    std::int32_t dx = aimAtX - Whole(x);
    std::int32_t dy = aimAtY - Whole(y);
    const std::int32_t r = Distance(dx, dy);
    const std::int32_t h = GetHeadingByte();
    const std::int32_t theta = ByteAtan2(dx, dy);
    // The angle off the beam, wrapped to a byte: 0 is straight abeam and values from 248 mean up
    // to 8 the other way.
    const std::int32_t e = static_cast<std::uint8_t>(broadside == 0 ? theta - h + 64 : theta - h - 64);
    if (e > 8 && e < 248)
    {
        // The guns swing only 8 either way of the beam.
        const std::int32_t q = e < 128 ? h + 8 : h - 8;
        const std::int32_t sign = broadside == 0 ? -1 : 1;
        // Rebuilds the offset at the edge of the arc with the old distance. On starboard with
        // heading 0 and a target at 90, e is 26 and q is 8, so the shot bears 72. Larboard is the
        // opposite direction, hence the sign.
        dx = (sign * ByteSin(q + 64) * r) >> 16;
        dy = (sign * ByteSin(q) * r) >> 16;
    }
    const std::int32_t range = BattleShot::Of(ammunition).range;
    // Targets up to half as far again as the range are still fired at, with the aim drawn in to
    // full range. With range 400, a target at 500 has its offset scaled by 400 / 500, and one at
    // 601 is refused.
    if (r > range * 3 / 2)
        return;
    if (r > range)
    {
        dx = range * dx / r;
        dy = range * dy / r;
    }
    OrderBroadside(Whole(x) + dx, Whole(y) + dy, broadside, targetSlot);
}

// Starts the reload and records the aim; no ball flies and no stock is used until FireProjectile.
// An empty stock refuses the order unless the party choice is 2.
void BattleShip::OrderBroadside(std::int32_t aimAtX, std::int32_t aimAtY, std::uint8_t broadside,
                                std::uint16_t targetSlot)
{
    const SeaBattle* battle = GetBattle();
    if (battle == nullptr || broadside > 1)
        return;
    const CKonvoi* konvoi = GetPartyKonvoi();
    if (konvoi != nullptr && StockOf(*konvoi, ammunition) == 0 && battle->GetPartyChoice(side) != 2)
        return;
    const std::uint16_t r = static_cast<std::uint16_t>(ReloadTime() * 200 / 100);
    reload[broadside] = r;
    reloadStart[broadside] = r;
    aimX[broadside] = static_cast<std::int16_t>(aimAtX);
    aimY[broadside] = static_cast<std::int16_t>(aimAtY);
    // A target slot of 65535 turns into -1 here, the same value aimTarget starts with.
    aimTarget[broadside] = static_cast<std::int8_t>(targetSlot);
    if (!battle->IsViewed())
        return;
    std::uint32_t sound = 22;
    if (ammunition != BATTLESHOT_TOWER)
    {
        const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
        const std::int32_t g = record != nullptr ? record->cannons / 2 : 0;
        // The sound follows the guns on one side: 14 cannons make 7 a side and give sound 34.
        sound = g <= 2 ? 32 : g <= 4 ? 33 : g <= 7 ? 34 : g <= 12 ? 35 : g <= 17 ? 36 : g <= 21 ? 37 : 38;
    }
    PlaySoundHere(sound);
}

// The gun number counts the guns still standing on that side, not their positions.
void BattleShip::FireProjectile(std::uint32_t gun, std::uint8_t broadside)
{
    SeaBattle* battle = GetBattle();
    if (battle == nullptr || broadside > 1)
        return;
    const BattleShip* aim = battle->GetShip(static_cast<std::uint32_t>(aimTarget[broadside]));
    CKonvoi* konvoi = GetPartyKonvoi();
    if (owner < World::GetHaendlerCount() && konvoi != nullptr && konvoi->owner < World::GetHaendlerCount() &&
        IsPlayersShip(owner) && StockOf(*konvoi, ammunition) == 0)
        return;
    const std::uint32_t key = GetSceneKey();
    // A computer house's convoy fires on with an empty stock.
    if (konvoi != nullptr && BattleShot::Of(ammunition).stock >= 0)
        konvoi->ConsumeWeapon(static_cast<std::uint32_t>(BattleShot::Of(ammunition).stock), 1);

    SimRandom& random = SimRandom::GetWorld();
    IShipsScene* scene = battle->IsViewed() ? GetShipsScene() : nullptr;
    if (scene == nullptr)
    {
        // Every machine draws alike, whether its scene flies the ball or not.
        random.Next();
        random.Next();
        return;
    }

    const std::uint8_t type = GetType();
    const std::uint8_t targetType = aim != nullptr ? aim->GetType() : type;
    std::int32_t dx = aimX[broadside] - Whole(x);
    std::int32_t dy = aimY[broadside] - Whole(y);
    if (targetType == SCHIFF_RETTUNGSBOOT || targetType == SCHIFF_KANONENTURM)
        dy -= 20;
    std::uint32_t mask = gunMask[broadside];
    // Drops the lowest set bit once per gun to skip. With mask 10110 in binary and gun 1, 10100
    // remains and the position is 2. A number beyond the remaining guns falls back to position 0.
    for (std::uint32_t i = 0; i < gun && mask != 0; ++i)
        mask &= mask - 1;
    const std::uint32_t position = mask != 0 ? static_cast<std::uint32_t>(std::countr_zero(mask)) : 0;
    const std::int32_t h = GetHeadingByte();
    const CCanon* cannon = scene->CannonRecord(key, static_cast<std::int32_t>(GunNumber(broadside, type, position)));
    const std::int32_t m = cannon != nullptr ? static_cast<std::int32_t>(cannon->Position()[2]) : 0;
    // Shifts the offset along the heading by the cannon's place in the model, so a gun aims from
    // where it stands and not from the ship's centre.
    dx += (ByteSin(h) * m) >> 16;
    dy += (ByteSin(h - 64) * m) >> 16;

    const AimHeights& to = HeightsOf(targetType);
    const std::int32_t gunHeight = HeightsOf(type).gun;
    // Chain aims halfway between deck and mast top, other shot a third of the way up. With deck
    // 28, mast top 77 and gun height 20, that is 32 for chain and 24 for the rest.
    const std::int32_t z = ammunition == BATTLESHOT_CHAIN ? (to.deck + to.mastTop) / 2 - gunHeight
                                                          : (to.mastTop + 2 * to.deck) / 3 - gunHeight;
    // The limits are 15 and 35 degrees in radians.
    const double highest = battle->battleKind == 2 ? 0.2618 : 0.61087;
    const double a = Elevation(dx, dy, z, BattleShot::Of(ammunition).speed, highest);
    // Heeling raises one broadside and lowers the other, so the sign changes with the side.
    const double q = heel * 0.000244140625 * (2 * broadside - 1);

    const CCaptain* captain = konvoi != nullptr ? World::GetLiveCaptain(konvoi->captain) : nullptr;
    // The captain's skill narrows the scatter. Without a captain w is 5 and a shot strays up to
    // 0.035 radians; a skill1 of 3 leaves 2 and about 0.014.
    const std::int32_t w = 5 - (captain != nullptr ? captain->skill1 : 0);
    const std::int32_t first = static_cast<std::int32_t>(random.Next() % 80) - 40;
    scene->SetBarrelTilt(key, static_cast<float>(first * w * 0.00017455053 - a + q));

    // The bearing off the beam, brought back to within 128 either way. On larboard with heading 10
    // and a target at 200, 254 becomes -2.
    std::int32_t e = ByteAtan2(dx, dy) - h - (128 * broadside - 64);
    if (e < -128)
        e += 256;
    if (e > 128)
        e -= 256;
    // The barrel turns at most 0.21 radians, about 12 degrees; the scatter is added after this
    // limit.
    const double yaw = std::clamp(std::fmod(e, 256.0) * 0.01745333274205526, -0.21, 0.21);
    const std::int32_t second = static_cast<std::int32_t>(random.Next() % 80) - 40;
    scene->SetBarrelTurn(key, static_cast<float>(second * w * 0.00017455053 - yaw));
    scene->FireCannons(key, broadside, ammunition);
}

// Runs per tower on every machine: it reports the place once, then follows the attacker and fires.
// A tower without hull or already going down does nothing.
void BattleShip::OperateTower()
{
    SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr || record->hull == 0 || sinkProgress != 0)
        return;
    const std::uint32_t key = GetSceneKey();
    IShipsScene* scene = battle->IsViewed() ? GetShipsScene() : nullptr;
    std::array<float, 4> place{};
    if (scene != nullptr)
        place = scene->ShipPosition(key);
    // Four zeros are taken to mean that the scene has not placed the tower yet.
    const bool placed = place[0] != 0.0f || place[1] != 0.0f || place[2] != 0.0f || place[3] != 0.0f;
    if (scene != nullptr && placed && towerPlaced == 0 && towerPositionSent == 0)
    {
        // Only this machine's scene knows where the tower stands: tell every machine, once.
        CommandRecord command;
        command.type = CmdBattleTowerPosition;
        command.SetU16(4, battleIndex);
        command.SetU16(6, slot);
        command.a2 = static_cast<std::uint32_t>(static_cast<std::int32_t>(place[0]));
        // The scene's third coordinate is shortened to 0.72 to become the arena's y.
        command.a3 = static_cast<std::uint32_t>(static_cast<std::int32_t>(0.72f * place[2]));
        IssueCommand(command);
        towerPositionSent = 1;
    }
    // Until the command has come back as SetTowerPosition, the tower has no agreed place to aim
    // from, even on the machine that sent it.
    if (towerPlaced == 0)
        return;

    // The tower aims at the attacker, whose last ship in the slots it takes.
    const CKonvoi* attacker = World::GetLiveKonvoi(battle->GetPartyConvoy(0));
    if (attacker == nullptr)
        return;
    const BattleShip* aim = nullptr;
    for (std::uint32_t o = 0; o < SeaBattleBase::SlotCount; ++o)
    {
        const BattleShip* other = battle->GetShip(o);
        const CSchiff* otherRecord = other != nullptr ? World::GetLiveSchiff(other->shipIndex & 0xFFFF) : nullptr;
        if (otherRecord != nullptr && otherRecord->owner == attacker->owner)
            aim = other;
    }
    if (aim == nullptr)
        return;

    const std::int32_t d0x = Whole(aim->x) - Whole(x);
    const std::int32_t d0y = Whole(aim->y) - Whole(y);
    std::int32_t dx = d0x;
    std::int32_t dy = d0y;
    for (int i = 0; i < 4; ++i)
    {
        const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // Tower shot is led by 30 steps per 240 of distance, longer than the ships' shot over the
        // same way.
        const std::int32_t t = static_cast<std::int32_t>(d * 30 / 240);
        dx = Led(d0x, aim->velocityX, t);
        dy = Led(d0y, aim->velocityY, t);
    }
    if (scene != nullptr)
    {
        const std::int32_t theta = ByteAtan2(-dx, dy);
        const std::int32_t w = GetNetGame().GetTownSeaDirection(battle->town) & 7;
        // Turns the byte angle into radians, 2 pi / 256 each, and takes off half a turn plus an
        // eighth for each step of the town's sea direction. The tower keeps turning after its
        // target while it reloads or the target is out of range.
        scene->SetShipPose(key, {place[0], place[1], place[2]},
                           static_cast<float>(theta * 0.024543359 - (3.14159 + w * 0.7853975)), 0.0f);
    }
    // A tower uses only broadside 1 for its reload.
    if (Distance(dx, dy) > BattleShot::Of(BATTLESHOT_TOWER).range || reload[1] != 0)
        return;
    // The reload is set before the scene is tested, so it runs alike on machines that do not show
    // the shot. It is a fixed 200, independent of the crew.
    reload[1] = 200;
    reloadStart[1] = 200;
    if (scene == nullptr)
        return;
    // The tower's own height in the scene takes the place of a gun height from the table.
    const std::int32_t z = HeightsOf(aim->GetType()).deck - static_cast<std::int32_t>(place[1]);
    const double a = Elevation(dx, dy, z, 240.0, 0.61087);
    scene->SetBarrelTilt(key, static_cast<float>(-a));
    scene->SetBarrelTurn(key, 1.57f);
    scene->FireCannons(key, 1, BATTLESHOT_TOWER);
    PlaySoundHere(22);
}

// Gives a tower its agreed place and releases OperateTower to aim and fire. A slot that holds no
// tower is ignored, so a ship cannot be moved this way.
void SeaBattleBase::SetTowerPosition(std::uint32_t towerSlot, std::int32_t px, std::int32_t py)
{
    BattleShip* tower = GetShip(towerSlot);
    if (tower == nullptr || tower->GetType() != SCHIFF_KANONENTURM)
        return;
    tower->SetPosition(px, py, 0);
    tower->towerPlaced = 1;
}
