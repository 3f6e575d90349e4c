// A trader's convoy as a crew and as a fortune: rations and morale, mutiny and desertion, the convoy's worth, the
// division of the booty, and what a sea battle leaves behind.
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
constexpr std::uint32_t RUM = 4;
// The order in which the food wares are eaten, not a ranking by ware number; together with RUM
// they cover the five wares that HasProvisions looks at.
constexpr std::uint32_t FoodOrder[4] = {0, 3, 1, 2};
// 100 points in the 16.16 form of morale.
constexpr std::int32_t ConvoyMoraleCeiling = 0x640000;
constexpr std::int32_t ShotValue[3] = {4, 5, 6}; // shot stocks 2, 3 and 4, per ten pieces
constexpr std::int32_t CannonValue = 400;
// In thousands, indexed by ship type; the last two types count for nothing.
constexpr std::int32_t ShipWorth[SCHIFF_TYPE_COUNT] = {10, 19, 27, 36, 40, 70, 120, 140, 180, 255, 50, 100, 0, 0};

enum : std::uint8_t
{
    MessageCrewUnrest = 20,
    NotificationLowMorale = 33,
    NotificationMutiny = 34,
    NotificationDesertion = 35,
    NotificationLootDivided = 50
};

void TellCrewUnrest()
{
    NetGame& net = GetNetGame();
    net.PostMessage(MessageCrewUnrest, static_cast<std::uint8_t>(net.GetLocalTraderIndex()), 0xFFFFFFFF, 0xFFFFFFFF,
                    0xFFFF);
}

// What the deserters take of the owner's money, in proportion to the crew that stays.
std::int32_t MoneyLost(std::int32_t money, std::int32_t deserters, std::int32_t crew)
{
    if (crew == 0)
        return 0;
    // The product is formed in 64 bits and cut back afterwards. With 10000 in money, 20 deserters
    // and 80 who stay, 2500 is lost. Debts give a negative result, which the callers ignore.
    const std::int64_t lost = static_cast<std::int64_t>(money) * deserters / crew;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(lost, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The day's ration of one kind from the hold: what the need still wants after the debt, 1,000 at a time from the
// wares in their order; what is taken beyond the need becomes the next days' debt.
std::int32_t TakeRation(CKonvoi& c, std::int16_t& debt, std::int32_t need, const std::uint32_t* wares,
                        std::size_t wareCount)
{
    // Returns the part of the need that stays unmet. With a need of 300, no debt and 1000 in the
    // hold, 1000 is taken and 700 become debt; the next two days take nothing and leave 400 and
    // 100, and the third needs 200 more and opens another 1000.
    std::int32_t r = need;
    if (debt > 0)
    {
        const std::int32_t left = debt - need;
        if (left < 0)
        {
            r = -left;
            debt = 0;
        }
        else
        {
            debt = static_cast<std::int16_t>(left);
            r = 0;
        }
    }
    for (std::size_t i = 0; i < wareCount && r >= 1; ++i)
    {
        // Ware amounts below 1000 are passed over and the next ware is tried. At least 1 is needed
        // before each taking, so the new debt is at most 999 and fits its 16 bits.
        while (c.cargo[wares[i]] >= 1000 && r >= 1)
        {
            c.TakeCargo(wares[i], 1000);
            r -= 1000;
            if (r < 0)
            {
                debt = static_cast<std::int16_t>(-r);
                r = 0;
                return r;
            }
        }
    }
    return r;
}
} // namespace

bool CKonvoi::HasProvisions() const
{
    return std::any_of(cargo.begin(), cargo.begin() + 5, [](std::int32_t amount) { return amount > 0; });
}

// Takes one day's rations at sea for a player's convoy and moves its morale. Shipwrecked sailors
// eat nothing and are held at a fixed morale.
void CKonvoi::DailyProvisions()
{
    if (kind != CONVOY_PLAYER)
        return;
    if ((flags & KONVOI_FLAG_SHIPWRECKED) != 0)
    {
        morale = ClearedMorale;
        return;
    }
    if (state != AUF_SEE)
        return;
    // Kept from before the change, so that the warning below is sent only on the day the points
    // fall under 20.
    const std::int32_t pointsBefore = morale >> 16;
    // Two units a sailor of rum and as much again of food: 50 sailors need 100 of either.
    const std::int32_t need = static_cast<std::uint16_t>(2 * crew);

    const std::int32_t rumShort = TakeRation(*this, rumDebt, need, &RUM, 1);
    const std::int32_t foodShort = TakeRation(*this, foodDebt, need, FoodOrder, 4);
    // A convoy without sailors needs nothing, and rations move nothing.
    if (need > 0)
    {
        // Full rum brings 0.4 points and full food 0.6, less in proportion to what is missing;
        // half the rum brings 0.2.
        morale += (need - rumShort) * 26214 / need;
        morale += (need - foodShort) * 39321 / need;
    }

    if (const CHaendler* h = GetHaendler())
    {
        // The daily loss is a tenth of a point for each rank plus 2 or 2.5 points, more than full
        // rations give back. At rank 3 with the higher loss, a well-fed crew still falls by 1.8
        // points a day.
        morale -= h->GetRank() * 65536 / 10;
        morale -= (h->styleValue & 2) != 0 ? 0x20000 : 0x28000;
    }
    else
    {
        morale -= 0x28000;
    }
    morale = std::max(morale, 0);

    if ((morale >> 16) < 20 && pointsBefore >= 20 && IsLocalPlayers())
    {
        TellCrewUnrest();
        GetNetGame().PostNotification(NotificationLowMorale, 0, 0, 0);
    }
    // A mutiny that takes place sets morale back to 40 points. With a single ship it is refused,
    // and morale stays at zero.
    if (morale == 0)
        Mutiny();
}

// Lifts a waiting convoy to the fixed level and never lowers one that is already above it.
void CKonvoi::RestInHarbour()
{
    if (kind == CONVOY_PLAYER && state == WARTEND && morale < ClearedMorale)
        morale = ClearedMorale;
}

// Shares the amount out among the sailors, so a larger crew gains less: 500 gives a crew of 100
// five points. The result never passes 100 points.
void CKonvoi::RaiseMorale(std::int32_t amount)
{
    if (kind != CONVOY_PLAYER)
        return;
    if ((flags & KONVOI_FLAG_SHIPWRECKED) != 0)
    {
        morale = ClearedMorale;
        return;
    }
    // One point a sailor: a convoy without sailors has nobody to cheer.
    if (crew == 0)
        return;
    const std::int64_t add =
        std::min<std::int64_t>(static_cast<std::int64_t>(amount) * 65536 / crew, ConvoyMoraleCeiling);
    // Lowering has no bound but the word's own.
    const std::int64_t raised = std::clamp<std::int64_t>(static_cast<std::int64_t>(morale) + add,
                                                         std::numeric_limits<std::int32_t>::min(), ConvoyMoraleCeiling);
    morale = static_cast<std::int32_t>(raised);
}

// Splits off part of the fleet with some of the sailors and returns whether it happened. It needs
// at least two ships, since one must remain.
bool CKonvoi::Mutiny()
{
    if (kind != CONVOY_PLAYER || (flags & KONVOI_FLAG_SHIPWRECKED) != 0)
        return false;
    const std::vector<CSchiff*> ships = GetShips();
    const auto shipsBefore = static_cast<std::uint32_t>(ships.size());
    if (shipsBefore < 2)
        return false;
    // Two ships lose one, three lose two and five lose three.
    const std::uint32_t lost = std::min(shipsBefore * 4 / 10 + 1, shipsBefore - 1);

    // The captain keeps the mightiest ship: the first one unless a later one maps to a greater type.
    const CSchiff* kept = ships[0];
    std::uint32_t compared = ships[0]->type;
    // The sailors are first gathered in spareCrew and the ships emptied, so that a ship leaving
    // takes no men out of the count; the deserters are then taken off one number.
    crew = 0;
    std::int32_t sailors = spareCrew;
    for (CSchiff* s : ships)
    {
        const std::uint8_t mapped = World::MapShipTypeForDisplay(s->type);
        if (mapped > compared)
        {
            kept = s;
            compared = mapped;
        }
        sailors += s->crew;
        s->crew = 0;
    }
    spareCrew = static_cast<std::int16_t>(sailors);

    SimRandom random;
    // A generator of its own, seeded with the game time: the outcome depends only on that time and
    // the state of the convoy, and the world's random sequence does not move on.
    random.Seed(World::GetGameTime());
    // Between 300 and 499 in a thousand leave: of 200 sailors, 60 to 99.
    std::int32_t deserters = static_cast<std::int32_t>((random.Next() % 200 + 300) * spareCrew / 1000);

    for (std::uint32_t gone = 0; gone < lost;)
    {
        const std::uint32_t k = random.Next() % shipsBefore;
        // The list is read afresh each time because it shrinks with each ship detached. Numbers
        // beyond its present end are simply drawn again.
        const std::vector<CSchiff*> now = GetShips();
        if (k >= now.size())
            continue;
        const CSchiff* taken = now[k];
        // If the draw hits the captain's ship, the next one goes in its place, or the first when
        // his is last.
        if (taken == kept)
            taken = k + 1 < now.size() ? now[k + 1] : now[0];
        const auto ship = static_cast<std::uint16_t>(taken - World::GetSchiff(0));
        ShareRecord share{};
        // The share has to be asked for while the ship still belongs to the convoy; after
        // detaching it would be empty.
        GetShipCargoShare(ship, share);
        for (std::uint32_t w = 0; w < WareCount; ++w)
            TakeCargo(w, static_cast<std::int32_t>(share[w]));
        // Shot stocks 2 to 4 lie at places 20 to 22 of the share record.
        for (int stock = 2; stock <= 4; ++stock)
            weapons[stock] = std::max<std::int32_t>(weapons[stock] - static_cast<std::int32_t>(share[18 + stock]), 0);
        World::DetachSchiff(ship);
        ++gone;
    }

    spareCrew = static_cast<std::int16_t>(spareCrew - deserters);
    const std::int32_t minimum = GetMinCrew();
    if (spareCrew < minimum)
    {
        // Too few would remain, so some deserters are counted back: of 100 sailors 45 want to go,
        // but with a minimum of 60 only 40 do.
        deserters -= minimum - spareCrew;
        spareCrew = static_cast<std::int16_t>(minimum);
    }
    RecalcCapacity();
    UpdateShipStats();

    std::int32_t moneyLost = 0;
    if (CHaendler* h = GetHaendler())
    {
        // Comes after the ship figures are updated, because crew was set to zero above and the
        // loss is measured against those who stay.
        moneyLost = MoneyLost(h->money, deserters, crew);
        if (moneyLost > 0)
            h->money -= moneyLost;
    }
    // 40 points, which is morale level 2.
    morale = 0x280000;
    if (IsLocalPlayers())
    {
        TellCrewUnrest();
        GetNetGame().PostNotification(NotificationMutiny, static_cast<std::uint32_t>(deserters), lost,
                                      static_cast<std::uint32_t>(moneyLost));
    }
    return true;
}

// Lets sailors leave in a town when a player's convoy is at the lowest morale level and has more
// than its minimum crew.
void CKonvoi::DesertInPort()
{
    if (kind != CONVOY_PLAYER || GetStadt() == nullptr || GetMoraleLevel() != 0 || crew <= GetMinCrew())
        return;
    // The level is 0 at this point, so a third of the crew plus two leave: 22 of 60.
    std::int16_t deserters = static_cast<std::int16_t>(crew / (GetMoraleLevel() + 3) + 2);
    crew = 0;
    std::int32_t sailors = spareCrew;
    for (CSchiff* s : GetShips())
    {
        sailors += s->crew;
        s->crew = 0;
    }
    spareCrew = static_cast<std::int16_t>(sailors - deserters);
    const std::int32_t minimum = GetMinCrew();
    if (spareCrew < minimum)
    {
        // As in a mutiny, the number is reduced until the minimum crew stays aboard, and the
        // message and the loss of money use the reduced number.
        deserters = static_cast<std::int16_t>(deserters - (minimum - spareCrew));
        spareCrew = static_cast<std::int16_t>(minimum);
    }
    UpdateShipStats();
    std::int32_t moneyLost = 0;
    if (CHaendler* h = GetHaendler())
    {
        moneyLost = MoneyLost(h->money, deserters, crew);
        if (moneyLost > 0)
            h->money -= moneyLost;
    }
    if (IsLocalPlayers())
    {
        TellCrewUnrest();
        GetNetGame().PostNotification(NotificationDesertion, static_cast<std::uint32_t>(deserters),
                                      static_cast<std::uint32_t>(moneyLost), 0);
    }
}

// ---- Worth

std::int32_t CKonvoi::CalcAttackStrength(std::uint16_t excludedShip) const
{
    // What is added up here is a value in money, which DivideLoot uses as the booty; other kinds
    // of convoy and wrecks are worth nothing.
    if (kind != CONVOY_PLAYER || (flags & KONVOI_FLAG_SHIPWRECKED) != 0)
        return 0;
    std::int32_t worth = 0;
    for (const CSchiff* s : GetShips())
    {
        // The excluded ship is left out of the ships' worth only; cargo, shot and cannons count
        // for the whole convoy.
        if (s - World::GetSchiff(0) != excludedShip && s->type < SCHIFF_TYPE_COUNT)
            worth += ShipWorth[s->type] * 1000;
    }
    // Only full thousands count: 3500 of a ware with weight 5 is worth 3 * 5 * 10 = 150.
    for (std::size_t w = 0; w < std::size(CargoWeight); ++w)
        worth += cargo[w] / 1000 * CargoWeight[w] * 10;
    for (int stock = 2; stock <= 4; ++stock)
        worth += weapons[stock] / 10 * ShotValue[stock - 2];
    return worth + weapons[CannonKind] * CannonValue;
}

// The value of a ship's first outfit. With 10 gun ports, the full outfit has 20 pieces of each
// shot and comes to 4000 + 2250 + 300 = 6550; the half one has 10 pieces.
std::uint32_t CKonvoi::GetStartValue(std::uint8_t type, bool half)
{
    if (type >= SCHIFF_TYPE_COUNT)
        return 0;
    const std::uint32_t ports = CSchiff::TypeValues(type).gunPorts;
    const std::uint32_t pieces = (half ? 10 : 20) * ports / 10;
    std::uint32_t value = CannonValue * ports + 2250;
    for (std::int32_t v : ShotValue)
        value += static_cast<std::uint32_t>(v) * pieces;
    return value;
}

// Ends a voyage in a town: the convoy's worth and the owner's money are put together, one ship is
// kept and equipped anew, and the rest is divided between owner and crew.
void CKonvoi::DivideLoot(std::uint16_t ship)
{
    CSchiff* keptShip = World::GetLiveSchiff(ship);
    CStadt* stadt = GetStadt();
    if (kind != CONVOY_PLAYER || (flags & KONVOI_FLAG_SHIPWRECKED) != 0 || keptShip == nullptr || stadt == nullptr ||
        keptShip->convoy != index)
        return;
    CHaendler* owner = GetHaendler();
    // In 64 bits: a rich house's booty times the crew's share runs past 32 bits.
    std::int64_t loot = static_cast<std::int64_t>(CalcAttackStrength(ship)) + (owner != nullptr ? owner->money : 0);

    cargo.fill(0);
    weapons.fill(0);
    load = 0;
    const std::int32_t sailors = crew + spareCrew;
    // A quarter of the sailors become available for hire in the town.
    stadt->SetSailors(static_cast<std::uint16_t>(stadt->GetSailorsForHire() + sailors / 4));

    for (const CSchiff* s : GetShips())
    {
        const auto other = static_cast<std::uint16_t>(s - World::GetSchiff(0));
        if (other != ship)
            World::DetachSchiff(other);
    }
    keptShip = World::GetSchiff(ship);
    shipCount = 1;
    keptShip->hull = keptShip->maxHull;
    ReequipSingleShip(false);

    // The 10000 that the owner starts again with and the new outfit come off first. If this leaves
    // less than nothing, no shares are paid and his money and score stay as they are.
    loot -= 10000 + static_cast<std::int64_t>(GetStartValue(keptShip->type, false));
    std::int64_t ownShare = 0;
    std::int64_t perSailor = 0;
    if (loot >= 0)
    {
        ownShare = loot;
        if (sailors > 0)
        {
            // The owner keeps five percent for each step of difficulty plus three, and also what
            // does not divide evenly. With a booty of 100000, difficulty 1 and 30 sailors, each
            // sailor gets 80000 / 30 = 2666 and the owner 20020.
            const std::int64_t keptByOwner = (GameSetupTable::Chosen().difficulty + 3) * loot * 5 / 100;
            perSailor = (loot - keptByOwner) / sailors;
            ownShare = loot - perSailor * sailors;
        }
        if (owner != nullptr)
        {
            if (owner->statistics)
                owner->statistics->score =
                    static_cast<std::int32_t>(static_cast<std::int64_t>(owner->statistics->score) + ownShare);
            owner->money = 10000;
        }
    }
    if (IsLocalPlayers())
    {
        const std::uint32_t grade = perSailor < 200 ? 0 : perSailor < 500 ? 1 : perSailor < 1000 ? 2 : 3;
        GetNetGame().PostNotification(NotificationLootDivided, static_cast<std::uint32_t>(ownShare),
                                      static_cast<std::uint32_t>(perSailor), grade);
    }
}

// ---- What a battle leaves behind

void CKonvoi::GetShipCargoShare(std::uint16_t ship, ShareRecord& share) const
{
    // The share stays empty if the ship is not in this convoy or if the cannons leave no room at
    // all.
    share.fill(0);
    auto net = [](const CSchiff& s)
    {
        return static_cast<std::int64_t>(CSchiff::TypeValues(s.type).capacityFactor) * 2000 -
               static_cast<std::int64_t>(s.cannons) * 1000;
    };
    std::int64_t total = 0;
    const CSchiff* mine = nullptr;
    for (const CSchiff* s : GetShips())
    {
        total += net(*s);
        if (s - World::GetSchiff(0) == ship)
            mine = s;
    }
    if (mine == nullptr || total <= 0)
        return;
    // The ship's part of the convoy's room after cannons, as a 32-bit fraction: 30000 out of
    // 120000 gives a quarter.
    const auto fraction = static_cast<std::uint64_t>((net(*mine) << 32) / total);
    auto part = [fraction](std::int32_t amount)
    { return static_cast<std::int64_t>((fraction * static_cast<std::uint64_t>(std::max(amount, 0))) >> 32); };
    std::int64_t wares = 0;
    for (std::int32_t amount : cargo)
        wares += std::max(amount, 0);
    std::int64_t remaining = static_cast<std::int64_t>((static_cast<unsigned __int128>(fraction) * wares) >> 32);
    // Wares are served in number order, each part rounded up to a full thousand, until the ship's
    // total is used up; later wares may give nothing. For a quarter of 6000 and 6000 the total is
    // 3000, and each ware gives 2000.
    for (std::size_t w = 0; w < WareCount && remaining > 0; ++w)
    {
        if (cargo[w] < 1)
            continue;
        const std::int64_t p = std::min<std::int64_t>((part(cargo[w]) + 999) / 1000 * 1000, cargo[w]);
        share[w] = static_cast<std::uint32_t>(p);
        remaining -= p;
    }
    for (int stock = 2; stock <= 4; ++stock)
        share[18 + stock] = static_cast<std::uint32_t>(part(weapons[stock]));
}

void CKonvoi::LoseCargoInBattle(std::uint16_t copy)
{
    const CKonvoi* before = World::GetLiveKonvoi(copy);
    // The argument names a convoy that holds the state before the battle; its ships are compared
    // with the present ones.
    if (before == nullptr || load == 0 || capacity == 0)
        return;
    using Wide = __int128;
    // 32.32 values throughout.
    const Wide ratio = (static_cast<Wide>(before->load) << 32) / capacity;
    Wide lost = 0;
    std::int64_t sum = 0;
    for (const CSchiff* s : before->GetShips())
    {
        const Wide v =
            ratio * (CSchiff::TypeValues(s->type).capacityFactor * 2000) - (static_cast<Wide>(s->cannons) * 1000 << 32);
        const auto whole = static_cast<std::int64_t>(v >> 32);
        if (whole <= 0)
            continue;
        sum += whole;
        // In the copied ship builtAt holds the number of the ship it was copied from.
        const CSchiff* source = World::GetLiveSchiff(s->builtAt);
        if (source == nullptr || s->maxHull <= 0)
            continue;
        const std::int64_t damage = static_cast<std::int64_t>(s->hull) - source->hull;
        // Hulls are 16.16 numbers, and damage of less than one whole point costs no cargo.
        if (damage < 0x10000)
            continue;
        // Divided by twice the full hull, so even a ship shot from full to zero loses only half
        // its goods.
        const Wide share = (static_cast<Wide>(damage) << 32) / (2 * static_cast<std::int64_t>(s->maxHull));
        lost += (v * share) >> 32;
    }
    if (sum != 0)
    {
        const Wide q = lost / sum;
        // Starting at 500 rounds to the nearest thousand, and what is not taken carries over to
        // the next ware. With a loss of a quarter, 8000 of a ware brings the count to 2500; 2000
        // are taken and 500 stay.
        Wide accumulator = static_cast<Wide>(500) << 32;
        for (std::uint32_t w = 0; w < WareCount; ++w)
        {
            accumulator += q * cargo[w];
            const auto whole = static_cast<std::int64_t>(accumulator >> 32);
            if (whole < 1000 || cargo[w] < 1000)
                continue;
            const std::int32_t take = static_cast<std::int32_t>(std::min<std::int64_t>(cargo[w], whole) / 1000 * 1000);
            TakeCargo(w, take);
            accumulator -= static_cast<Wide>(take) << 32;
        }
    }
    RecalcCapacity();
}

// Removes the sunk ships and moves the beaten ones into a new convoy, whose number is returned, or
// 0xFFFF if there were none.
std::uint16_t CKonvoi::SplitAfterBattle()
{
    // Ship numbers are collected first because the loop below takes ships out of the chain it
    // would otherwise be following.
    std::vector<std::uint16_t> chain;
    for (const CSchiff* s : GetShips())
        chain.push_back(static_cast<std::uint16_t>(s - World::GetSchiff(0)));

    std::uint16_t prizeIndex = 0xFFFF;
    for (std::uint16_t ship : chain)
    {
        CSchiff& s = *World::GetSchiff(ship);
        const std::uint32_t room = CSchiff::TypeValues(s.type).capacityFactor * 2000u;
        // Less than one whole hull point means sunk; the ship's share of the cargo and shot goes
        // down with it.
        if (s.hull < 0x10000)
        {
            ShareRecord share{};
            GetShipCargoShare(ship, share);
            capacity -= room;
            --shipCount;
            for (std::uint32_t w = 0; w < WareCount; ++w)
                TakeCargo(w, static_cast<std::int32_t>(share[w]));
            for (int stock = 2; stock <= 4; ++stock)
                weapons[stock] =
                    std::max<std::int32_t>(weapons[stock] - static_cast<std::int32_t>(share[18 + stock]), 0);
            World::DetachSchiff(ship);
            continue;
        }
        if (s.state != BESIEGT)
            continue;

        ShareRecord share{};
        GetShipCargoShare(ship, share);
        UnlinkShip(ship);
        CSchiff& beaten = *World::GetSchiff(ship);
        beaten.town = 255;
        // The first beaten ship founds the prize convoy, and later ones are put in front of its
        // chain.
        if (prizeIndex == 0xFFFF)
        {
            beaten.next = 0xFFFF;
            prizeIndex = World::AddKonvoi(WholeX(), WholeY(), 255, owner, ship, kind);
            CKonvoi& made = *World::GetKonvoi(prizeIndex);
            made.state = BESIEGT;
            made.flags = flags | KONVOI_FLAG_SPLIT_OFF;
            made.flagNation = flagNation;
            made.treasure = 0;
        }
        else
        {
            CKonvoi& made = *World::GetKonvoi(prizeIndex);
            beaten.next = made.firstShip;
            made.firstShip = ship;
        }
        beaten.convoy = prizeIndex;
        beaten.state = BESIEGT;
        CKonvoi& prize = *World::GetKonvoi(prizeIndex);
        if (kind == CONVOY_TREASURE)
        {
            // The treasure moves in proportion to the room, and so before capacity is reduced
            // below. The added 1 prevents a division by zero: room 40000 of a capacity of 79999
            // takes 5000 out of 10000.
            const std::int64_t moved =
                static_cast<std::int64_t>(room) * treasure / (static_cast<std::int64_t>(capacity) + 1);
            treasure -= static_cast<std::int32_t>(moved);
            prize.treasure += static_cast<std::int32_t>(moved);
        }
        --shipCount;
        capacity -= room;
        for (std::uint32_t w = 0; w < WareCount; ++w)
            prize.AddCargo(w, TakeCargo(w, static_cast<std::int32_t>(share[w])));
        for (int stock = 2; stock <= 4; ++stock)
        {
            const std::int32_t want = static_cast<std::int32_t>(share[18 + stock]);
            const std::int32_t taken = std::min(std::max(weapons[stock], 0), want);
            weapons[stock] -= taken;
            prize.weapons[stock] += taken;
        }
    }

    RecalcCapacity();
    if (CKonvoi* prize = World::GetLiveKonvoi(prizeIndex))
    {
        prize->state = SEESCHLACHT;
        prize->captain = captain;
        // Capacity and load must be current before the test that follows reads them.
        prize->RecalcCapacity();
        const CHaendler* h = GetHaendler();
        const std::uint32_t full = 5u * static_cast<std::uint32_t>(prize->load) -
                                   5000u * static_cast<std::uint32_t>(prize->weapons[CannonKind]);
        // A computer house's prize whose goods fill less than a fifth of its capacity gets an
        // extra ware, chosen by the convoy's number. With a capacity of 40000 and a load of 6000
        // it is 34000 / 4000 = 8, so 8000.
        if (h != nullptr && !h->IsPlayerHouse() && prize->capacity > full)
            prize->AddCargo(
                prizeIndex & 15,
                static_cast<std::int32_t>((prize->capacity - static_cast<std::uint32_t>(prize->load)) / 4000 * 1000));
    }
    return prizeIndex;
}

// Takes over the other convoy's goods, shot and ships and deletes it. The caller's number is reset
// to 0xFFFF in any case, even when nothing was merged.
void CKonvoi::MergeConvoy(std::uint16_t& other)
{
    CKonvoi* from = World::GetLiveKonvoi(other);
    // Merging a convoy into itself would delete it.
    if (from != nullptr && other != index)
    {
        // Both can carry the same captain, since SplitAfterBattle gives the prize its parent's; he
        // is taken off the convoy about to be deleted.
        if (from->captain == captain)
            from->captain = 0xFFFF;
        for (std::uint32_t w = 0; w < WareCount; ++w)
        {
            cargo[w] += from->cargo[w];
            from->cargo[w] = 0;
        }
        for (int stock = 2; stock <= 4; ++stock)
        {
            weapons[stock] += from->weapons[stock];
            from->weapons[stock] = 0;
        }
        for (std::uint32_t guard = 0; CSchiff* s = World::GetSchiff(from->firstShip); ++guard)
        {
            // Stops the loop if the chain of ships runs in a circle.
            if (guard > World::GetSchiffTableSize())
                break;
            const std::uint16_t ship = from->firstShip;
            // The old chain must be moved on before the ship's next link is overwritten.
            from->firstShip = s->next;
            s->next = firstShip;
            firstShip = ship;
            s->state = BESIEGT;
            s->convoy = index;
        }
        // The convoy must not point to a ship that now belongs here when it is deleted.
        from->firstShip = 0xFFFF;
        World::DeleteKonvoi(other);
        RecalcCapacity();
    }
    other = 0xFFFF;
}

// Moves a ship from this convoy into the target and returns whether it changed hands.
bool CKonvoi::CaptureShip(std::uint16_t ship, std::uint16_t target)
{
    CKonvoi* into = World::GetLiveKonvoi(target);
    CSchiff* s = World::GetLiveSchiff(ship);
    if (into == nullptr || s == nullptr)
        return false;
    if (into->GetShips().size() >= 4)
    {
        // A convoy of four ships takes no more, and the captured ship loses its whole hull
        // instead.
        s->hull = 0;
        return false;
    }
    if (!UnlinkShip(ship))
        return false;
    s = World::GetSchiff(ship);
    s->crew = CSchiff::TypeValues(s->type).minCrew;
    s->next = into->firstShip;
    into->firstShip = ship;
    s->convoy = target;
    s->fullCannons = false;
    if (into->owner != s->owner)
    {
        // The ship has to leave the old owner's list before its owner is changed and its list link
        // reused for the new one.
        World::RemoveSchiffFromOwner(ship);
        s->owner = into->owner;
        if (CHaendler* h = World::GetHaendler(into->owner))
        {
            s->nextOfOwner = h->firstShip;
            h->firstShip = ship;
        }
    }
    RecalcCapacity();
    into->RecalcCapacity();
    if (CHaendler* h = GetHaendler())
        h->RebuildConvoyList();
    // When both convoys have the same owner, the list rebuilt just above is already his.
    if (CHaendler* h = into->GetHaendler(); h != nullptr && into->owner != owner)
        h->RebuildConvoyList();
    return true;
}
