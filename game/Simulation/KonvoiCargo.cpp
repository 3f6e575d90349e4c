// What a convoy carries and how it trades in the town where it lies. Prices come from the town; the money moves
// through the owner's bookings. Every change a player asks for arrives here through a command, on every machine.
#include "AveragePrice.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>

namespace
{
// This ware number divides the goods: lower ones have a price and may lie in a trader's post,
// while settlers move without payment and never through a post.
constexpr std::uint32_t CargoSettlers = 19;

// These kinds are bought from a town in tens only, see BuyWeapons.
bool IsCargoShot(std::uint32_t kind)
{
    return kind >= 2 && kind <= 4;
}

// Folds an amount bought at a total value into a 16.16 average price per unit.
void FoldAverage(std::int32_t& held, std::uint32_t& average, std::int32_t amount, std::int32_t value)
{
    // The average has to be worked out first, because it needs the amount held before the new lot
    // joins it.
    average = static_cast<std::uint32_t>(FoldedAverageRaw(average, held, amount, value));
    held += amount;
}

// The trader's post in the convoy's town, none without a trader, a town or a post there.
CKontor* OwnersKontor(const CKonvoi& c)
{
    const CHaendler* trader = c.GetHaendler();
    return trader != nullptr && c.GetStadt() != nullptr ? World::GetKontorByIndex(trader->FindKontor(c.town)) : nullptr;
}

// Gives the captain experience once per arrival: enteredTown is cleared by the first trade, so
// further trades in the same stay add nothing. Without a trader the flag is left as it is.
void CaptainTrades(CKonvoi& c)
{
    if (c.GetHaendler() == nullptr || !c.enteredTown)
        return;
    if (CCaptain* captain = World::GetCaptain(c.captain))
        captain->AddTradeExperience();
    c.enteredTown = false;
}

// Without a captain the skill counts as 0. BuyGoods uses it as the bargain of a convoy on an
// automatic route.
std::uint32_t CaptainTradingSkill(const CKonvoi& c)
{
    const CCaptain* captain = World::GetCaptain(c.captain);
    return captain != nullptr ? captain->skill0 : 0;
}

// Queues a trade command and leaves the convoy itself unchanged. a2 says where the other side is
// (a town or partner, with its flag), a3 which item, and a4 how much. The sign of the amount gives
// the direction and survives the cast as two's complement: -5 travels as 0xFFFFFFFB.
void Issue(const CKonvoi& c, std::uint32_t a2, std::uint32_t a3, std::int32_t a4)
{
    CommandRecord record;
    record.Reset();
    record.type = CmdConvoyTradeGoods;
    record.a1 = c.index;
    record.a2 = a2;
    record.a3 = a3;
    record.a4 = static_cast<std::uint32_t>(a4);
    GetNetGame().EnqueueCommand(record);
}

// In a sea battle goods and weapons go only between the prize convoy and the winner's, through the battle: the
// first battle in which the partner is one of the two carries the request (command 55); with none, nothing goes.
void IssueBattleTransfer(const CKonvoi& c, std::uint16_t partner, std::uint32_t item, std::int32_t amount)
{
    for (std::uint16_t b = 0; b < World::GetBattleCount(); ++b)
    {
        const auto* battle = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(b));
        // A winner of 2 or more is no index into the parties, so it must be ruled out before the
        // array is read; until then only the prize convoy matches.
        if (battle == nullptr ||
            (partner != battle->prizeConvoy && (battle->winner >= 2 || partner != battle->parties[battle->winner])))
            continue;
        CommandRecord record;
        record.Reset();
        record.type = CmdBattleRaidCargo;
        // Two numbers share a word: battle 3 with item 5 gives 0x00050003. a3 is packed likewise,
        // this convoy in the low half and the partner in the high half.
        record.a1 = b | (item & 0xFF) << 16;
        record.a2 = static_cast<std::uint32_t>(amount);
        record.a3 = c.index | static_cast<std::uint32_t>(partner) << 16;
        IssueCommand(record);
        return;
    }
}
} // namespace

// ---- Goods

std::int32_t CKonvoi::GetFreeCapacity() const
{
    // Summed in 64 bits so that large holds cannot overflow. Only cannons among the weapons take
    // room, 1000 each: a capacity of 20000 with 12000 of cargo and 3 cannons leaves 5000. An
    // overloaded convoy has 0 free, never a negative amount.
    std::int64_t free = capacity;
    for (std::int32_t amount : cargo)
        free -= amount;
    free -= 1000 * static_cast<std::int64_t>(weapons[CannonKind]);
    return free < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(free, 0x7FFFFFFF));
}

void CKonvoi::AddCargo(std::uint32_t ware, std::int32_t amount)
{
    // A value of 0 makes these goods count as free, so they draw down the average price of what is
    // already aboard.
    AddCargoWithValue(ware, amount, 0);
}

// Does not check the free capacity; callers limit the amount beforehand where it matters. The load
// grows with the cargo so that both stay in step.
void CKonvoi::AddCargoWithValue(std::uint32_t ware, std::int32_t amount, std::int32_t value)
{
    if (amount <= 0 || ware >= WareCount)
        return;
    FoldAverage(cargo[ware], cargoPrice[ware], amount, value);
    load += amount;
}

// Takes at most what is aboard and returns the amount really taken, which may be less than asked.
std::int32_t CKonvoi::TakeCargo(std::uint32_t ware, std::int32_t amount)
{
    if (ware >= WareCount || amount <= 0)
        return 0;
    const std::int32_t taken = std::min(amount, std::max(cargo[ware], 0));
    cargo[ware] -= taken;
    load -= taken;
    // A negative load shows that the running total has drifted from the holds, so it is worked out
    // anew.
    if (load < 0)
        RecalcCapacity();
    // An empty hold keeps no average, or the next lot would start with the price of goods long
    // gone.
    if (cargo[ware] == 0)
        cargoPrice[ware] = 0;
    return taken;
}

// Unlike TakeCargo, this also drops the broken unit left behind, so a partial removal leaves whole
// thousands. With 5500 aboard and 1200 removed, 4300 remain, 300 more are cut, 4000 stay and the
// load falls by 1500.
void CKonvoi::RemoveCargo(std::uint32_t ware, std::int32_t amount)
{
    if (ware >= WareCount || amount <= 0)
        return;
    if (amount < cargo[ware])
    {
        cargo[ware] -= amount;
        const std::int32_t cut = cargo[ware] % 1000;
        cargo[ware] -= cut;
        load -= amount + cut;
    }
    else
    {
        load -= cargo[ware];
        cargo[ware] = 0;
    }
    if (cargo[ware] == 0)
        cargoPrice[ware] = 0;
    if (load < 0)
        RecalcCapacity();
}

void CKonvoi::GetCargoPrice(std::uint32_t ware, std::uint32_t& out) const
{
    // Only the low byte of the number counts, so 260 reads ware 4. The result is the raw 16.16
    // average, 0 for an unknown ware.
    const std::uint32_t w = ware % 256;
    out = w < WareCount ? cargoPrice[w] : 0;
}

std::uint16_t CKonvoi::GetUnitPrice(std::uint32_t ware) const
{
    if (ware >= WareCount)
        return 0;
    // Turns the 16.16 average into a price per 1000, the step in which goods are traded; adding
    // 32768, one half, rounds to the nearest. A raw average of 131 gives 131000 + 32768, which
    // shifts down to 2.
    return static_cast<std::uint16_t>((cargoPrice[ware] * 1000u + 32768u) >> 16);
}

std::uint16_t CKonvoi::GetAveragePrice(std::uint32_t ware) const
{
    // Keeps only the whole part of the average and drops the fraction, with no rounding.
    return ware < WareCount ? static_cast<std::uint16_t>(cargoPrice[ware] >> 16) : std::uint16_t{0};
}

// Returns the amount bought, 0 when nothing could be. SellGoods differs: it returns what is left
// aboard.
std::int32_t CKonvoi::BuyGoods(std::uint32_t ware, std::int32_t amount)
{
    CStadt* stadt = GetStadt();
    if (ware >= WareCount || amount <= 0 || stadt == nullptr)
        return 0;
    CHaendler* trader = GetHaendler();
    // Comes before the limits below, so even a purchase that ends at nothing uses up the captain's
    // experience for this stay.
    CaptainTrades(*this);

    amount = std::min(amount, stadt->stock.amount[ware]);
    // A player takes only the settlers the town's posts do not want; a computer house those the town offers.
    if (ware == CargoSettlers && trader != nullptr)
        amount =
            std::min(amount, 1000 * static_cast<std::int32_t>(trader->IsPlayerHouse() ? stadt->GetPopulationSurplus()
                                                                                      : stadt->GetSettlersForSale()));
    amount = std::min(amount, GetFreeCapacity());
    // Rounding down comes after the limits, since any of them can leave a broken unit: 5500 asked,
    // 4800 in stock and 3900 free gives 3000.
    amount -= amount % 1000;
    if (amount <= 0)
        return 0;

    std::int32_t price = 0;
    // Settlers, and goods for a convoy without a trader, skip this block and come aboard at a
    // value of 0.
    if (trader != nullptr && ware < CargoSettlers)
    {
        // On an automatic route the price is asked with 0xFFFF in place of the owner, and the
        // captain's skill is the bargain; a purchase by hand names the owner and gets no bargain.
        const std::uint16_t buyer = autoRoute ? 0xFFFF : owner;
        const std::uint32_t bargain = autoRoute ? CaptainTradingSkill(*this) : 0;
        price = CStadt::GetGoodsBuyPrice(ware, town, amount, buyer, bargain);
        if (price > trader->money)
            CStadt::GetAffordableGoods(ware, town, trader->money, price, amount, buyer, bargain);
        // The money may not suffice for even the smallest lot; leaving here keeps the town's stock
        // and the trader's books untouched.
        if (amount <= 0)
            return 0;
        trader->PayForPurchase(town, ware, price, amount, autoRoute);
    }
    stadt->stock.amount[ware] -= amount;
    AddCargoWithValue(ware, amount, price);
    return amount;
}

// Returns the amount still aboard, also when nothing was sold, but 0 without a town whatever the
// hold contains.
std::int32_t CKonvoi::SellGoods(std::uint32_t ware, std::int32_t amount, bool release)
{
    if (ware >= WareCount || cargo[ware] <= 0)
        return 0;
    if (amount <= 0)
        return cargo[ware];
    amount = std::min(amount, cargo[ware]);
    // Only whole thousands are sold: with 2500 aboard and 9000 asked, 2000 go and 500 stay.
    amount -= amount % 1000;
    CStadt* stadt = GetStadt();
    if (stadt == nullptr)
        return 0;
    // Less than one unit is no sale: nothing moves and the captain learns nothing.
    if (amount == 0)
        return cargo[ware];
    CHaendler* trader = GetHaendler();
    CaptainTrades(*this);

    if (ware == CargoSettlers && trader != nullptr)
    {
        // CargoSettlers a trader brings join the town's people, as far as the town has room for them.
        amount = std::min(amount, 1000 * static_cast<std::int32_t>(stadt->GetSettlerRoom()));
        if (amount <= 0)
            return cargo[ware];
        // One settler is 1000 of cargo, so 3000 aboard adds 3 people to the town. They go into the
        // population and not into the stock, and no sale is booked.
        const auto settlers = static_cast<std::uint32_t>(amount / 1000);
        trader->AddSettlerBonus(town, settlers);
        stadt->extraPopulation = static_cast<std::uint16_t>(stadt->extraPopulation + settlers);
        stadt->population = static_cast<std::uint16_t>(stadt->population + settlers);
    }
    else
    {
        // A convoy without a trader is paid nothing, but its goods still reach the town's stock.
        if (trader != nullptr)
        {
            const std::int32_t price = CStadt::GetGoodsSellPrice(ware, town, amount, autoRoute ? 0xFFFF : owner, 0);
            trader->EarnFromSale(town, ware, price, amount, autoRoute);
        }
        stadt->stock.amount[ware] += amount;
    }
    TakeCargo(ware, amount);
    // With release set, the delivered amount comes off what the town counts as incoming, down to 0
    // at the lowest.
    if (release)
        stadt->incoming[ware] = std::max(stadt->incoming[ware] - amount, 0);
    return cargo[ware];
}

void CKonvoi::SellAllCargo(bool release)
{
    // Asks for each hold in full, yet less than 1000 of a ware can stay behind, and settlers
    // beyond the town's room do too. Empty holds return at once.
    for (std::uint32_t ware = 0; ware < WareCount; ++ware)
        SellGoods(ware, cargo[ware], release);
}

// Moves goods from the owner's own post, so no money changes hands; their value at the post's
// average goes along into the convoy's average. Returns the amount loaded in whole thousands.
std::int32_t CKonvoi::LoadFromKontor(std::uint32_t ware, std::int32_t amount)
{
    CKontor* post = OwnersKontor(*this);
    if (ware >= CargoSettlers || post == nullptr || amount <= 0)
        return 0;
    amount = std::min(amount, post->stock.amount[ware]);
    amount = std::min(amount, GetFreeCapacity());
    amount -= amount % 1000;
    if (amount <= 0)
        return 0;
    // Valued before the post gives it up: its last unit takes the average price with it.
    const std::int32_t value = ValueAtAverage(post->GetAvgPrice(ware).Raw(), amount);
    post->RemoveGoods(ware, amount);
    AddCargoWithValue(ware, amount, value);
    return amount;
}

// Returns what remains aboard, or 0 without a trader or a post. Broken units may be unloaded too,
// since nothing is rounded here.
std::int32_t CKonvoi::UnloadToKontor(std::uint32_t ware, std::int32_t amount)
{
    CHaendler* trader = GetHaendler();
    if (ware >= CargoSettlers || trader == nullptr)
        return 0;
    amount = std::min(amount, cargo[ware]);
    if (GetStadt() == nullptr)
        return cargo[ware];
    CKontor* post = OwnersKontor(*this);
    if (post == nullptr)
        return 0;
    if (amount <= 0)
        return cargo[ware];
    // Has to be read before TakeCargo, which clears the average price once the hold is empty.
    const std::int32_t value = ValueAtAverage(cargoPrice[ware], amount);
    TakeCargo(ware, amount);
    post->AddGoods(ware, amount, value);
    return cargo[ware];
}

// Both convoys need the same owner and the same town, and a convoy cannot be its own partner. The
// amount is limited by this hold and the partner's room, without rounding to whole thousands.
// Returns the amount moved.
std::int32_t CKonvoi::TransferGoods(std::uint16_t partner, std::uint32_t ware, std::int32_t amount)
{
    CKonvoi* other = World::GetLiveKonvoi(partner);
    if (amount <= 0 || ware >= WareCount || other == nullptr || other == this || other->owner != owner ||
        other->town != town)
        return 0;
    amount = std::min(amount, cargo[ware]);
    amount = std::min(amount, other->GetFreeCapacity());
    if (amount <= 0)
        return 0;
    // The goods keep their cost on the way over: they are valued at this convoy's average before
    // TakeCargo can clear it, then folded into the partner's.
    const std::int32_t value = ValueAtAverage(cargoPrice[ware], amount);
    TakeCargo(ware, amount);
    other->AddCargoWithValue(ware, amount, value);
    return amount;
}

// ---- Weapons

std::int32_t CKonvoi::GetWeaponCount(std::uint32_t kind) const
{
    return kind < WeaponCount ? weapons[kind] : 0;
}

void CKonvoi::AddWeapons(std::uint32_t kind, std::int32_t amount)
{
    if (kind < WeaponCount)
        AddWeaponsWithValue(kind, amount, 0);
}

// Cannons are the only kind with weight: each adds 1000 to the load and counts as spare, and the
// ship values are then brought up to date. Other kinds change just the count and the average.
void CKonvoi::AddWeaponsWithValue(std::uint32_t kind, std::int32_t amount, std::int32_t value)
{
    if (amount <= 0 || kind >= WeaponCount)
        return;
    FoldAverage(weapons[kind], weaponPrice[kind], amount, value);
    if (kind == CannonKind)
    {
        spareCannons = static_cast<std::int16_t>(spareCannons + amount);
        load += 1000 * amount;
        UpdateShipStats();
    }
}

// True means refused: the kind is unknown or too few are aboard, and nothing is taken. False means
// the amount has been used up.
bool CKonvoi::ConsumeWeapon(std::uint32_t kind, std::int32_t amount)
{
    if (kind >= WeaponCount || weapons[kind] < amount)
        return true;
    weapons[kind] -= amount;
    return false;
}

std::uint32_t CKonvoi::GetWeaponUnitValue(std::uint32_t kind) const
{
    // Adds one half in 16.16, so that dropping the fraction rounds to the nearest: an average of
    // 2.5, raw 163840, becomes 196608, which is exactly 3.
    return kind < WeaponCount ? weaponPrice[kind] + 32768u : 0;
}

std::int32_t CKonvoi::BuyWeapons(std::uint32_t kind, std::int32_t amount)
{
    CStadt* stadt = GetStadt();
    if (amount <= 0 || kind >= WeaponCount || stadt == nullptr)
        return 0;
    amount = std::min(amount, stadt->weapons[kind]);
    if (kind == CannonKind)
    {
        // Cannons need both a slot and room: with 10 slots, 7 cannons aboard and 2500 free, the
        // slots allow 3 but the room only 2.
        amount = std::min(amount, std::max<std::int32_t>(cannonSlots - weapons[CannonKind], 0));
        amount = std::min(amount, GetFreeCapacity() / 1000);
    }
    else if (IsCargoShot(kind))
    {
        // Rounded down to tens, so 37 becomes 30 and fewer than 10 buys nothing.
        amount -= amount % 10;
    }
    if (amount <= 0)
        return 0;

    std::int32_t price = 0;
    if (CHaendler* trader = GetHaendler())
    {
        price = CStadt::GetWeaponBuyPrice(town, static_cast<std::uint8_t>(kind), amount);
        if (price > trader->money)
            CStadt::GetAffordableWeapons(town, static_cast<std::uint8_t>(kind), trader->money, amount, price);
        // What the trader can afford may be nothing, so this is tested before anything is booked
        // or moved.
        if (amount <= 0)
            return 0;
        // The booking takes a signed amount, negative for a purchase and positive in SellWeapons;
        // the money is changed separately, so both lines belong together.
        trader->BookWeaponTrade(-price);
        trader->money -= price;
    }
    AddWeaponsWithValue(kind, amount, price);
    stadt->weapons[kind] -= amount;
    return amount;
}

// Returns the number left aboard, 0 when nothing was asked for, and -1 for an unknown kind or
// without a town, so callers must not take every result as a count.
std::int32_t CKonvoi::SellWeapons(std::uint32_t kind, std::int32_t amount)
{
    if (amount <= 0)
        return 0;
    CStadt* stadt = GetStadt();
    if (kind >= WeaponCount || stadt == nullptr)
        return -1;
    amount = std::min(amount, std::max(weapons[kind], 0));
    weapons[kind] -= amount;
    if (kind == CannonKind)
    {
        // A sold cannon leaves three tallies, the weapon count, the spare cannons and the load;
        // the ship values are refreshed only after all of them.
        spareCannons = static_cast<std::int16_t>(spareCannons - amount);
        load -= 1000 * amount;
        UpdateShipStats();
    }
    if (CHaendler* trader = GetHaendler())
    {
        const std::int32_t price = CStadt::GetWeaponSellPrice(town, static_cast<std::uint8_t>(kind), amount);
        trader->BookWeaponTrade(price);
        trader->money += price;
    }
    stadt->weapons[kind] += amount;
    if (weapons[kind] == 0)
        weaponPrice[kind] = 0;
    return weapons[kind];
}

// Cannons are held to the same slots and room as in BuyWeapons, but shot is not rounded to tens
// here. No money moves; the weapons bring their value at the post's average.
std::int32_t CKonvoi::LoadWeaponsFromKontor(std::uint32_t kind, std::int32_t amount)
{
    CKontor* post = OwnersKontor(*this);
    if (amount <= 0 || kind >= WeaponCount || post == nullptr)
        return 0;
    amount = std::min(amount, post->stock.weaponAmount[kind]);
    if (kind == CannonKind)
    {
        amount = std::min(amount, std::max<std::int32_t>(cannonSlots - weapons[CannonKind], 0));
        amount = std::min(amount, GetFreeCapacity() / 1000);
    }
    if (amount <= 0)
        return 0;
    const std::int32_t value = ValueAtAverage(post->GetWeaponValue(kind).Raw(), amount);
    post->stock.weaponAmount[kind] -= amount;
    AddWeaponsWithValue(kind, amount, value);
    return amount;
}

// Returns the number left aboard, which without a post is the unchanged count, and 0 without a
// trader.
std::int32_t CKonvoi::UnloadWeaponsToKontor(std::uint32_t kind, std::int32_t amount)
{
    if (amount <= 0 || kind >= WeaponCount)
        return 0;
    if (GetHaendler() == nullptr)
        return 0;
    CKontor* post = OwnersKontor(*this);
    if (post == nullptr)
        return weapons[kind];
    amount = std::min(amount, std::max(weapons[kind], 0));
    // Worked out while the average still stands, because it is cleared below when the last weapon
    // leaves.
    const std::int32_t value = ValueAtAverage(GetWeaponUnitValue(kind), amount);
    weapons[kind] -= amount;
    if (kind == CannonKind)
    {
        spareCannons = static_cast<std::int16_t>(spareCannons - amount);
        load -= 1000 * amount;
        UpdateShipStats();
    }
    if (weapons[kind] == 0)
        weaponPrice[kind] = 0;
    post->AddWeapons(kind, amount, value);
    return weapons[kind];
}

std::int32_t CKonvoi::TransferWeapons(std::uint16_t partner, std::uint32_t kind, std::int32_t amount)
{
    CKonvoi* other = World::GetLiveKonvoi(partner);
    if (amount <= 0 || kind >= WeaponCount || other == nullptr || other == this || other->owner != owner ||
        other->town != town)
        return 0;
    amount = std::min(amount, weapons[kind]);
    if (kind == CannonKind)
    {
        amount = std::min(amount, other->GetFreeCapacity() / 1000);
        amount = std::min(amount, static_cast<std::int32_t>(other->cannonSlots) - other->weapons[CannonKind]);
        if (amount <= 0)
            return 0;
        other->spareCannons = static_cast<std::int16_t>(other->spareCannons + amount);
        spareCannons = static_cast<std::int16_t>(spareCannons - amount);
        other->UpdateShipStats();
        other->RecalcCapacity();
        UpdateShipStats();
        RecalcCapacity();
        return amount;
    }
    if (amount <= 0)
        return 0;
    weapons[kind] -= amount;
    other->weapons[kind] += amount;
    return amount;
}

// ---- Command issuers

void CKonvoi::IssueCargoIn(std::uint32_t ware, std::int32_t amount) const
{
    // The trade issuers here differ only in flags and sign: a plain town number in a2 means the
    // town's own market, a positive amount is the In direction and a negative one the Out
    // direction. The item number is cut to its low byte to leave the bits above free.
    Issue(*this, town, ware & 0xFF, amount);
}

void CKonvoi::IssueCargoOut(std::uint32_t ware, std::int32_t amount) const
{
    Issue(*this, town, ware & 0xFF, -amount);
}

void CKonvoi::IssueKontorCargoIn(std::uint32_t ware, std::int32_t amount) const
{
    // The flag on the town number names the trader's post there, in place of the town, as the
    // other side of the move.
    Issue(*this, town | TownFlagKontor, ware & 0xFF, amount);
}

void CKonvoi::IssueKontorCargoOut(std::uint32_t ware, std::int32_t amount) const
{
    Issue(*this, town | TownFlagKontor, ware & 0xFF, -amount);
}

void CKonvoi::IssueWeaponsIn(std::uint32_t kind, std::int32_t amount) const
{
    // Weapon kinds and wares both count from 0, so the flag in a3 is what tells kind 2 from ware
    // 2.
    Issue(*this, town, ItemFlagWeapon | (kind & 0xFF), amount);
}

void CKonvoi::IssueWeaponsOut(std::uint32_t kind, std::int32_t amount) const
{
    Issue(*this, town, ItemFlagWeapon | (kind & 0xFF), -amount);
}

void CKonvoi::IssueKontorWeaponsIn(std::uint32_t kind, std::int32_t amount) const
{
    Issue(*this, town | TownFlagKontor, ItemFlagWeapon | (kind & 0xFF), amount);
}

void CKonvoi::IssueKontorWeaponsOut(std::uint32_t kind, std::int32_t amount) const
{
    Issue(*this, town | TownFlagKontor, ItemFlagWeapon | (kind & 0xFF), -amount);
}

void CKonvoi::IssueGoodsTransfer(std::uint16_t partner, std::uint32_t ware, std::int32_t amount) const
{
    if (state == SEESCHLACHT)
        return IssueBattleTransfer(*this, partner, ware, amount);
    // Here a2 holds the partner convoy in place of a town, and the flag marks it as such.
    Issue(*this, partner | TownFlagPartner, ware & 0xFF, amount);
}

void CKonvoi::IssueWeaponTransfer(std::uint16_t partner, std::uint32_t kind, std::int32_t amount) const
{
    if (state == SEESCHLACHT)
        return IssueBattleTransfer(*this, partner, WareCount + kind, amount);
    // Outside a battle the weapon flag marks the item; the battle command has no such flag, so
    // there weapon kinds are numbered on after the wares, kind 2 as WareCount + 2.
    Issue(*this, partner | TownFlagPartner, ItemFlagWeapon | (kind & 0xFF), amount);
}

void CKonvoi::IssueDisband() const
{
    const std::uint16_t size = World::GetSchiffTableSize();
    std::uint32_t guard = 0;
    // Sends one removal command for each ship in the convoy's chain. A next number outside the
    // table ends the walk, and the guard stops it after as many steps as the table has entries, so
    // a chain that closes on itself cannot run forever.
    for (std::uint16_t s = firstShip; s < size && guard++ < size; s = World::GetSchiff(s)->next)
    {
        CommandRecord record;
        record.Reset();
        record.type = CmdConvoyRemoveShip;
        record.a1 = index;
        record.a2 = s;
        IssueCommand(record);
    }
}
