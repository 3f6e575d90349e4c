/*
 * Sets up a ship for a sea battle and rates its strength. The constructor ties the ship to its
 * battle and owner, then ResetBattleValues reads the ship's world record for the starting crew,
 * hull and guns; without a live convoy the object is marked unusable instead. PlaceInFormation
 * later picks the side and the starting place from the battle's parties and ends in SetPosition.
 * World records are looked up afresh by index in each method, so a ship that has vanished is met
 * as null.
 */
#include "BattleShip.h"

#include "ByteAngle.h"
#include "Captain.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SimRandom.h"
#include "World.h"

#include <cstdlib>

namespace
{
// The row number is the ship type, so the rows must stay in the order of the type numbers.
constexpr BattleShipType Types[SCHIFF_TYPE_COUNT] = {
    {8, 4, 5, 100, 10, 105, 26},   {14, 6, 5, 98, 11, 116, 27},   {16, 6, 8, 92, 11, 144, 25},
    {20, 8, 8, 90, 12, 166, 28},   {16, 8, 12, 82, 10, 156, 32},  {28, 10, 18, 80, 11, 210, 38},
    {36, 10, 20, 76, 10, 188, 43}, {40, 10, 20, 74, 12, 211, 52}, {46, 12, 24, 72, 13, 245, 39},
    {50, 14, 28, 70, 14, 280, 60}, {10, 6, 20, 74, 11, 238, 74},  {40, 10, 18, 90, 12, 260, 60},
    {0, 0, 20, 0, 4, 1, 1},        {1, 0, 8, 0, 0, 1, 1}};

// Fills a value with one bits at its own width: 255 in an unsigned byte, 65535 in an unsigned
// 16-bit field, -1 in a signed one.
template <class T> void AllOnes(T& value)
{
    value = static_cast<T>(~static_cast<std::uint64_t>(0));
}
template <class T, std::size_t N> void AllOnes(std::array<T, N>& values)
{
    for (T& v : values)
        AllOnes(v);
}
} // namespace

// A type beyond the table reads as row 0, so the reference is valid for every argument.
const BattleShipType& BattleShipType::Of(std::uint8_t type)
{
    return Types[type < SCHIFF_TYPE_COUNT ? type : 0];
}

BattleShip::BattleShip(std::uint8_t slotNumber, std::uint32_t ship, std::uint16_t battle, std::uint16_t konvoi)
{
    const CKonvoi* c = World::GetLiveKonvoi(konvoi);
    if (c == nullptr)
    {
        MarkUnusable();
        return;
    }
    // Set before ResetBattleValues, which finds the ship's record through this index.
    shipIndex = ship;
    slot = slotNumber;
    battleIndex = battle;
    owner = c->owner;
    startOwner = c->owner;
    // 255 means no side yet; PlaceInFormation makes it 0 or 1.
    side = 255;
    ResetBattleValues();
}

void BattleShip::MarkUnusable()
{
    AllOnes(shipIndex);
    AllOnes(slot);
    AllOnes(x);
    AllOnes(y);
    AllOnes(prevX);
    AllOnes(prevY);
    AllOnes(heading);
    AllOnes(prevHeading);
    AllOnes(velocityX);
    AllOnes(velocityY);
    AllOnes(speed);
    AllOnes(steerX);
    AllOnes(steerY);
    AllOnes(course);
    AllOnes(turnLock);
    AllOnes(orderTime);
    AllOnes(sail);
    AllOnes(sailTarget);
    AllOnes(dangerMap);
    AllOnes(battleIndex);
    AllOnes(target);
    AllOnes(flags);
    AllOnes(gunMask);
    AllOnes(reload);
    AllOnes(reloadStart);
    AllOnes(aimX);
    AllOnes(aimY);
    AllOnes(aimTarget);
    AllOnes(owner);
    AllOnes(side);
    AllOnes(startCrew);
    AllOnes(startOwner);
    AllOnes(startHull);
    AllOnes(sailPoints);
    AllOnes(tickParity);
    AllOnes(ammunition);
    AllOnes(pendingCrewLoss);
    AllOnes(pendingHullDamage);
    AllOnes(pendingSailDamage);
    AllOnes(gunLossStep);
    AllOnes(gunLossThreshold);
    AllOnes(selectedLocal);
    AllOnes(selected);
    AllOnes(boardOrder);
    AllOnes(autonomous);
    AllOnes(heel);
    AllOnes(wreckTimer);
    AllOnes(sinkProgress);
    AllOnes(sailsGoneShown);
}

// Starts the fight afresh but keeps slot, battle, owner, side, course and sails. A missing record
// counts as type 0 with no crew, hull or cannons.
void BattleShip::ResetBattleValues()
{
    flags = 0;
    target = 65535;
    steerX = -1;
    steerY = -1;
    velocityX = 0;
    velocityY = 0;
    speed = 0;
    selectedLocal = 0;
    selected = 0;
    orderTime = 0;
    // Positions carry 16 fraction bits and the heading 8. Only the fractions are cleared:
    // 0x00051234 becomes 0x00050000, and heading 0x4080 becomes 0x4000.
    x &= ~0xFFFF;
    y &= ~0xFFFF;
    heading &= 0xFF00;
    turnLock = 0;

    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    const std::uint8_t type = record != nullptr ? record->type : 0;
    const std::int32_t cannons = record != nullptr ? record->cannons : 0;
    startCrew = record != nullptr ? record->crew : 0;
    startHull = record != nullptr ? static_cast<std::uint32_t>(record->hull) : 0;
    sailPoints = 100 * BattleShipType::Of(type).riggingFactor;
    // The added 1 keeps a ship without cannons from dividing by zero. A hull of 100 with 9 cannons
    // gives a step of 20 and a first threshold of 80; with none, the step is 200 and the threshold
    // -100.
    gunLossStep = static_cast<std::int32_t>(2 * startHull) / (cannons + 1);
    gunLossThreshold = static_cast<std::int32_t>(startHull) - gunLossStep;

    LayOutGuns();

    reload = {0, 0};
    reloadStart = {0, 0};
    aimX = {0, 0};
    aimY = {0, 0};
    aimTarget = {-1, -1};
    // Choosing the shot at construction changes nothing, so the gunnery is not asked.
    ammunition = 0;

    boardOrder = 0;
    autonomous = 0;
    pendingCrewLoss = 0;
    pendingHullDamage = 0;
    pendingSailDamage = 0;
    dangerMap.fill(0);
    heel = 0;
    sinkProgress = 0;
    sailsGoneShown = 0;
    tickParity = 0;
    wreckTimer = 255;
}

// Puts another ship into this slot, keeping its battle and owner. An index beyond the table, a
// dead ship or one without a live convoy leaves everything unchanged.
void BattleShip::ResetForShip(std::uint32_t ship)
{
    const CSchiff* record = World::GetLiveSchiff(ship);
    if (ship >= World::GetSchiffTableSize() || record == nullptr || World::GetLiveKonvoi(record->convoy) == nullptr)
        return;
    shipIndex = ship;
    ResetBattleValues();
}

std::uint8_t BattleShip::GetType() const
{
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    return record != nullptr ? record->type : std::uint8_t{SCHIFF_NONE};
}

SeaBattle* BattleShip::GetBattle() const
{
    return static_cast<SeaBattle*>(World::GetSeaBattle(battleIndex));
}

// Takes whole units and shifts them above the 16 fraction bits; the detour through unsigned keeps
// negative positions well defined. The previous position and heading are set alike, so the ship
// does not appear to have moved.
void BattleShip::SetPosition(std::int32_t px, std::int32_t py, std::uint8_t headingByte)
{
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(px) << 16);
    y = static_cast<std::int32_t>(static_cast<std::uint32_t>(py) << 16);
    prevX = static_cast<std::int16_t>(px);
    prevY = static_cast<std::int16_t>(py);
    // Replaces the whole byte angle and keeps the fraction: 0x1234 with heading byte 64 becomes
    // 0x4034.
    heading = static_cast<std::uint16_t>((heading & 0xFF) | (headingByte << 8));
    prevHeading = headingByte;
    course = headingByte;
    sail = 200;
    sailTarget = 200;
}

// Spreads the cannons over the gun ports as one bit mask per broadside, each having half the
// ports. An odd cannon goes to the second broadside: 7 become 3 and 4.
void BattleShip::LayOutGuns()
{
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    const std::uint8_t type = record != nullptr ? record->type : 0;
    const std::int32_t n = BattleShipType::Of(type).gunPorts / 2;
    const std::int32_t c = static_cast<std::int8_t>(record != nullptr ? record->cannons : 0);
    const std::int32_t c0 = c >> 1;
    const std::int32_t counts[2] = {c0, c - c0};
    for (int broadside = 0; broadside < 2; ++broadside)
    {
        const std::int32_t k = counts[broadside];
        std::uint32_t mask = 0;
        auto place = [&mask](std::int32_t position)
        {
            // Only a lifeboat given guns could reach outside the mask; it never fires.
            if (position >= 0 && position < 32)
                mask += 1u << position;
        };
        if (k == 1)
        {
            // A single gun stands in the middle: position 4 of 10.
            place((n - 1) / 2);
        }
        else if (k >= 2)
        {
            // Steps in 1024ths of a position, starting half a position in, so that guns reach from
            // the first port to the last. Four guns on 10 ports step by 3072 and land on 0, 3, 6
            // and 9, mask 0x249. The bits are added, not or-ed, which relies on there being no
            // more guns than ports, so that no position repeats.
            const std::int32_t step = (n * 1024 - 1024) / (k - 1);
            std::int32_t p = 512;
            for (std::int32_t gun = 0; gun < k; ++gun, p += step)
                place(p >> 10);
        }
        gunMask[broadside] = mask;
    }
}

// Lines the ship up in rows of five on its party's side of the battle's centre. Does nothing
// without a battle or a live convoy.
void BattleShip::PlaceInFormation(std::uint16_t konvoi)
{
    const SeaBattle* battle = GetBattle();
    const CKonvoi* own = World::GetLiveKonvoi(konvoi);
    if (battle == nullptr || own == nullptr)
        return;
    const CKonvoi* lead = World::GetLiveKonvoi(battle->parties[0]);
    const std::int32_t d = lead != nullptr ? lead->heading : 0;

    std::int32_t h = 0;
    std::int32_t i = 0;
    const BattleShip* reference = this;
    if (own->owner == battle->GetFirstPartyOwner())
    {
        side = 0;
        // Convoy headings have 32 steps, byte angles 256, hence the 8. Taking off 16 steps puts
        // this party opposite the other: heading 4 gives 160 here and 32 there, half a turn apart.
        h = ((d - 16) & 31) * 8;
        // The ship's place in the party is the number of ships with the same owner directly before
        // it; the first gap or foreign ship ends the count.
        for (std::int32_t before = slot - 1; before >= 0; --before)
        {
            const BattleShip* other = battle->GetShip(static_cast<std::uint32_t>(before));
            if (other == nullptr || other->owner != owner)
                break;
            ++i;
        }
        const CKonvoi* second = World::GetLiveKonvoi(battle->parties[1]);
        // The second party fills the slots from 0, so slot m holds this party's first ship. Later
        // ships take their spacing from it, so the whole formation uses one length.
        const std::int32_t m = second != nullptr ? second->shipCount : 0;
        if (slot > m)
            reference = battle->GetShip(static_cast<std::uint32_t>(m));
    }
    else
    {
        side = 1;
        h = (d & 31) * 8;
        i = slot;
        if (slot > 0)
            reference = battle->GetShip(0);
        // The town's towers stand where they are.
        if (battle->IsTownBattle())
            return;
    }
    if (reference == nullptr)
        reference = this;

    const std::int32_t s = BattleShipType::Of(reference->GetType()).length;
    std::int32_t depth = -(290 + s);
    if (i > 4)
        depth -= 2 * (70 + s);
    // Size of this ship's own row: of 7 ships, the first row has 5 and the second 2.
    std::int32_t rowSize = own->shipCount;
    if (i >= 5)
        rowSize -= 5;
    if (rowSize > 5)
        rowSize = 5;
    const std::int32_t j = i % 5;
    // Places alternate around the middle: j from 0 to 4 gives 0, -1, 1, -2, 2.
    std::int32_t q = (j + 1) / 2;
    if ((j & 1) != 0)
        q = -q;
    // An even row is shifted by half a gap to stay centred: two ships with s = 20 stand at 30 and
    // -30. Each step outward also brings a ship s / 2 closer to the centre.
    const std::int32_t lateral = ((rowSize - 1) & 1) * s * 3 / 2 + q * 3 * s;
    const std::int32_t along = depth + std::abs(q) * (s / 2);

    // Turns the offsets by the party's angle; the sines are scaled integers, and the shift by 16
    // takes the scale out again.
    const std::int32_t sine = ByteSin(128 - h);
    const std::int32_t negCosine = ByteSin(192 - h);
    const std::int32_t ox = (lateral * negCosine - along * sine) >> 16;
    const std::int32_t oy = (along * negCosine + lateral * sine) >> 16;

    const std::int32_t half = battle->GetViewRange() / 2;
    SimRandom& random = SimRandom::GetWorld();
    // Two separate statements fix the order of the draws, x before y, which the world's shared
    // random sequence depends on. Each scatters the place by -30 to 29 around the formation point.
    const std::uint32_t first = random.Next();
    const std::uint32_t second = random.Next();
    const std::int32_t px = ox + half - 30 + static_cast<std::int32_t>(first % 60);
    const std::int32_t py = oy + half - 30 + static_cast<std::int32_t>(second % 60);
    SetPosition(px, py, static_cast<std::uint8_t>((256 - h) & 255));
}

// Adds captain, crew, half the whole hull points and twice the cannons: skills 7, crew 20, hull
// 100 and 10 cannons make 97. A ship without a record counts 0.
std::int32_t BattleShip::GetStrength() const
{
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (record == nullptr)
        return 0;
    const CKonvoi* konvoi = World::GetLiveKonvoi(record->convoy);
    const CCaptain* captain = konvoi != nullptr ? World::GetLiveCaptain(konvoi->captain) : nullptr;
    std::int32_t v = (captain != nullptr ? captain->skill2 + captain->skill1 : 0) + record->crew +
                     static_cast<std::int16_t>(static_cast<std::uint32_t>(record->hull) >> 16) / 2 +
                     2 * record->cannons;
    // Stays 1 for ships not owned by a player house, so a lack of weapons in the convoy weakens
    // player houses only.
    std::int32_t shot = 1;
    const CHaendler* shipOwner = owner < World::GetHaendlerCount() ? World::GetHaendler(owner) : nullptr;
    if (konvoi != nullptr && konvoi->owner < World::GetHaendlerCount() && shipOwner != nullptr &&
        shipOwner->IsPlayerHouse())
        shot = konvoi->weapons[2] + konvoi->weapons[3] + konvoi->weapons[4];
    // The two cuts multiply: 97 at exactly the minimum crew falls to 12, and without shot as well
    // to 1.
    if (record->crew == BattleShipType::Of(record->type).minCrew)
        v /= 8;
    if (record->cannons == 0 || shot == 0)
        v /= 8;
    return v;
}

