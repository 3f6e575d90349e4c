// The ships of a convoy and the people aboard: the ship chain, the totals recomputed from it, and the sharing
// of cannons, sailors and hand weapons over the ships.
#include "Captain.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Nation.h"
#include "NetGame.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <vector>

namespace
{

// Unlinks a ship from a chain that starts at head; false when it is not there.
bool UnlinkFromChain(std::uint16_t& head, std::uint16_t ship)
{
    const std::uint16_t size = World::GetSchiffTableSize();
    // The link points at whichever field holds the current index, head or some ship's next, so the
    // first ship needs no case of its own. An index at or above the table size ends the chain, and
    // the guard ends the walk if the links form a ring.
    std::uint16_t* link = &head;
    for (std::uint32_t guard = 0; *link < size && guard < size; ++guard)
    {
        if (*link == ship)
        {
            CSchiff* s = World::GetSchiff(ship);
            *link = s->next;
            s->next = 0xFFFF;
            return true;
        }
        link = &World::GetSchiff(*link)->next;
    }
    return false;
}

// Rounds the quotient up, so 7 over 2 gives 4. A divisor of zero or less gives 0.
std::int32_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return b <= 0 ? 0 : static_cast<std::int32_t>((a + b - 1) / b);
}
} // namespace

std::vector<CSchiff*> CKonvoi::GetShips() const
{
    std::vector<CSchiff*> ships;
    const std::uint16_t size = World::GetSchiffTableSize();
    for (std::uint16_t s = firstShip; s < size && ships.size() < size; s = World::GetSchiff(s)->next)
        ships.push_back(World::GetSchiff(s));
    return ships;
}

bool CKonvoi::HasShip(std::uint16_t ship) const
{
    for (const CSchiff* s : GetShips())
    {
        if (s == World::GetSchiff(ship))
            return true;
    }
    return false;
}

bool CKonvoi::UnlinkShip(std::uint16_t ship)
{
    return UnlinkFromChain(firstShip, ship);
}

// Puts a ship at the head of the chain and does nothing, without a word to the caller, when a
// check fails. The ship must be alive, in the convoy's town, not in state 3 and not yet in the
// chain; its owner is compared only when the convoy has a town.
void CKonvoi::AddSchiff(std::uint16_t ship)
{
    CSchiff* s = World::GetLiveSchiff(ship);
    CStadt* stadt = GetStadt();
    if (s == nullptr || s->town != town || s->state == 3 || (stadt != nullptr && s->owner != owner) || HasShip(ship))
        return;
    // A ship still in another convoy's chain would end up in two chains.
    const CKonvoi* holder = World::GetLiveKonvoi(s->convoy);
    // s->convoy alone proves nothing, since it may name a convoy that no longer holds the ship;
    // only a live convoy whose chain contains it blocks the move.
    if (s->convoy != index && holder != nullptr && holder->HasShip(ship))
        return;
    if (GetShips().size() >= MaxShips)
        return;
    // The town's chain runs through the same next field. The ship must leave it before next is
    // overwritten, or the town's chain would run on into this convoy's ships.
    if (stadt != nullptr)
        UnlinkFromChain(stadt->firstShip, ship);
    s->next = firstShip;
    firstShip = ship;
    s->state = state;
    s->convoy = index;
    RecalcCapacity();
    if (CHaendler* trader = GetHaendler())
        trader->RebuildConvoyList();
}

// Gathers the cannons and sailors of all ships and the spares into pools, then deals them out
// again in chain order. Hand weapons come last because their shares depend on the sailors just put
// aboard.
void CKonvoi::UpdateShipStats()
{
    // The count includes the weapons already handed to ships, which is why their weaponUnits are
    // zeroed below without being added. It is built up again as the weapons are dealt.
    const std::int32_t handWeapons = weapons[0];
    weapons[0] = 0;
    const std::vector<CSchiff*> ships = GetShips();

    std::int32_t fullPorts = 0;
    std::int32_t slots = 0;
    std::int32_t wanted = 0; // T: max crews of the full-crew ships, min crews of the others
    std::int32_t maxAll = 0;
    std::int32_t minAll = 0;
    std::int32_t spareC = spareCannons;
    std::int32_t spareS = spareCrew;
    for (CSchiff* s : ships)
    {
        const SchiffTypeValues& v = CSchiff::TypeValues(s->type);
        spareC += s->cannons;
        spareS += s->crew;
        s->cannons = 0;
        s->crew = 0;
        s->weaponUnits = 0;
        if (s->fullCannons)
            fullPorts += v.gunPorts;
        slots += v.gunPorts;
        wanted += s->fullCrew ? v.maxCrew : v.minCrew;
        maxAll += v.maxCrew;
        minAll += v.minCrew;
    }
    weapons[CannonKind] = spareC;

    // Cannons: the full-cannon ships are served first.
    const std::int32_t c = std::max(spareC, 0);
    std::int32_t left = c;
    std::int32_t fullStillToCome = fullPorts;
    for (CSchiff* s : ships)
    {
        const std::int32_t ports = CSchiff::TypeValues(s->type).gunPorts;
        std::int32_t give;
        // Too few cannons for the full-cannon ships: they split the pool by gun ports and the
        // others get none. With two such ships of 10 ports and 7 cannons, the first gets 4,
        // rounded up, and the second the 3 left over.
        if (c < fullPorts)
            give = s->fullCannons ? std::min(CeilDiv(static_cast<std::int64_t>(ports) * c, fullPorts), left) : 0;
        else if (c < slots)
        {
            if (s->fullCannons)
                give = ports, fullStillToCome -= ports;
            else
                give = std::min(CeilDiv(static_cast<std::int64_t>(ports) * (c - fullPorts), slots - fullPorts),
                                left - fullStillToCome);
        }
        else
            give = ports;
        give = std::clamp(give, 0, left);
        s->cannons = static_cast<std::uint8_t>(give);
        left -= give;
    }
    spareCannons = static_cast<std::int16_t>(spareC - (c - left));

    // Crew.
    const std::int32_t sailors = std::max(spareS, 0);
    CHaendler* trader = GetHaendler();
    const bool humanOrNone = trader == nullptr || trader->IsPlayerHouse();
    const std::int32_t n = static_cast<std::int32_t>(ships.size());
    std::int32_t remaining = sailors;
    // Below the minimum crews, a human's or ownerless convoy spreads the shortage: each ship takes
    // an even part of what remains, capped at its own minimum, and the last takes the rest. With
    // 20 sailors and minimums of 10, 4 and 10, the ships get 6, 4 and 10.
    if (sailors < minAll && humanOrNone && n > 0)
    {
        for (std::int32_t i = 0; i < n; ++i)
        {
            CSchiff* s = ships[static_cast<std::size_t>(i)];
            const std::int32_t give =
                i + 1 < n
                    ? std::min(remaining / (n - i), static_cast<std::int32_t>(CSchiff::TypeValues(s->type).minCrew))
                    : remaining;
            s->crew = static_cast<std::uint8_t>(std::min(give, 255));
            remaining -= s->crew;
        }
        crew = static_cast<std::uint16_t>(sailors);
    }
    else if (sailors > minAll)
    {
        // Each ship in chain order takes its share, at most what is left; the last ships may so come short.
        const bool aboveWanted = sailors > wanted;
        const bool belowMax = sailors < maxAll;
        for (CSchiff* s : ships)
        {
            const SchiffTypeValues& v = CSchiff::TypeValues(s->type);
            const std::int32_t spread = v.maxCrew - v.minCrew;
            std::int32_t share;
            if (aboveWanted)
            {
                if (!belowMax || s->fullCrew)
                    share = v.maxCrew;
                else
                    share =
                        v.minCrew + CeilDiv(static_cast<std::int64_t>(spread) * (sailors - wanted), maxAll - wanted);
            }
            else
            {
                share = v.minCrew;
                if (s->fullCrew)
                    share += CeilDiv(static_cast<std::int64_t>(spread) * (sailors - minAll), wanted - minAll);
            }
            const std::int32_t give = std::min(share, remaining);
            s->crew = static_cast<std::uint8_t>(give);
            remaining -= give;
        }
        crew = static_cast<std::uint16_t>(sailors);
    }
    else
    {
        // An AI convoy never sails below its minimum crews.
        for (CSchiff* s : ships)
            s->crew = CSchiff::TypeValues(s->type).minCrew;
        // Reached when the pool equals the minimum, or when an AI trader's convoy has less; in
        // that case the missing sailors are simply added and crew rises to minAll.
        remaining = 0;
        crew = static_cast<std::uint16_t>(minAll);
    }
    spareCrew = static_cast<std::int16_t>(remaining);

    // Hand weapons, one per sailor, the full-crew ships first. The stock's average price stays.
    std::int32_t onFull = 0;
    std::int32_t onAll = 0;
    for (const CSchiff* s : ships)
    {
        onAll += s->crew;
        if (s->fullCrew)
            onFull += s->crew;
    }
    std::int32_t h = std::max(handWeapons, 0);
    // Hands out at most what is left in h and what fits below 255, and books it into weapons[0]. h
    // is captured by reference, so the next ship's share is worked out from the reduced stock.
    auto give = [this, &h](CSchiff* s, std::int32_t share)
    {
        share = std::clamp(share, 0, std::min(h, 255 - static_cast<std::int32_t>(s->weaponUnits)));
        s->weaponUnits = static_cast<std::uint8_t>(s->weaponUnits + share);
        weapons[0] += share;
        h -= share;
    };
    if (h < onFull)
    {
        std::int32_t crewLeft = onFull;
        for (CSchiff* s : ships)
        {
            if (!s->fullCrew)
                continue;
            // Stock and sailors still to be served shrink together, so the parts add up to h: 7
            // weapons for two crews of 10 make 4, then 3.
            give(s, CeilDiv(static_cast<std::int64_t>(s->crew) * h, crewLeft));
            crewLeft -= s->crew;
        }
    }
    else if (h < onAll)
    {
        for (CSchiff* s : ships)
        {
            if (s->fullCrew)
                give(s, s->crew);
        }
        std::int32_t crewLeft = onAll - onFull;
        for (CSchiff* s : ships)
        {
            if (s->fullCrew)
                continue;
            give(s, CeilDiv(static_cast<std::int64_t>(s->crew) * h, crewLeft));
            crewLeft -= s->crew;
        }
    }
    else
    {
        for (CSchiff* s : ships)
            give(s, s->crew);
    }
    // Undealt weapons and a negative starting count go back in, so weapons[0] ends as it began.
    weapons[0] += h + (handWeapons < 0 ? handWeapons : 0);
}

// Fills ships up to their minimum crew with men that others have above theirs; spareCrew is not
// used. With minimums of 10, crews of 6 and 15 become 10 and 11. A convoy without ships returns
// true.
bool CKonvoi::BalanceCrew()
{
    const std::vector<CSchiff*> ships = GetShips();
    // The donor position never goes back. A ship passed over had nobody above its minimum, and a
    // receiving ship is filled to its minimum at most, so neither can become a donor later.
    std::size_t scan = 0;
    for (CSchiff* needy : ships)
    {
        const std::uint8_t minCrew = CSchiff::TypeValues(needy->type).minCrew;
        while (needy->crew < minCrew && scan < ships.size())
        {
            CSchiff* donor = ships[scan];
            const std::uint8_t donorMin = CSchiff::TypeValues(donor->type).minCrew;
            if (donor == needy || donor->crew <= donorMin)
            {
                ++scan;
                continue;
            }
            const std::uint8_t moved =
                static_cast<std::uint8_t>(std::min(minCrew - needy->crew, donor->crew - donorMin));
            donor->crew = static_cast<std::uint8_t>(donor->crew - moved);
            needy->crew = static_cast<std::uint8_t>(needy->crew + moved);
        }
    }
    return std::all_of(ships.begin(), ships.end(), [](const CSchiff* s) { return s->CanSail(); });
}

void CKonvoi::HireCrew(std::int32_t amount)
{
    CStadt* stadt = GetStadt();
    if (stadt == nullptr || amount <= 0)
        return;
    amount = std::min<std::int32_t>(amount, stadt->GetSailorsForHire());
    // crew as set by UpdateShipStats includes the spare sailors, so this limits hiring to the
    // berths still free in the whole convoy.
    amount = std::min<std::int32_t>(amount, GetMaxCrew() - crew);
    if (amount <= 0)
        return;
    spareCrew = static_cast<std::int16_t>(spareCrew + amount);
    stadt->HireSailors(owner, static_cast<std::uint16_t>(amount));
    BalanceCrew();
}

// Fills each ship to its minimum in chain order, then gives armed ships extra men. A shortage in
// the first pass uses up the offer, so extras are hired only once every minimum is met. False
// means no town or a ship still short.
bool CKonvoi::HireCrewForAI()
{
    CStadt* stadt = GetStadt();
    if (stadt == nullptr)
        return false;
    const std::vector<CSchiff*> ships = GetShips();
    std::int32_t offer = stadt->GetSailorsForHire();
    std::int32_t hired = 0;
    bool enough = true;
    for (CSchiff* s : ships)
    {
        const std::int32_t need = CSchiff::TypeValues(s->type).minCrew - s->crew;
        if (need <= 0)
            continue;
        const std::int32_t take = std::min(need, offer);
        s->crew = static_cast<std::uint8_t>(s->crew + take);
        offer -= take;
        hired += take;
        if (take < need)
            enough = false;
    }
    for (CSchiff* s : ships)
    {
        if (s->cannons == 0 || offer <= 0)
            continue;
        const SchiffTypeValues& v = CSchiff::TypeValues(s->type);
        // Two men per cannon on top of the minimum, up to the maximum: 10 to 40 men and 8 cannons
        // aim at 26.
        const std::int32_t target = v.minCrew + std::min(v.maxCrew - v.minCrew, 2 * s->cannons);
        const std::int32_t take = std::min(std::max(target - s->crew, 0), offer);
        s->crew = static_cast<std::uint8_t>(s->crew + take);
        offer -= take;
        hired += take;
    }
    if (hired > 0)
    {
        crew = static_cast<std::uint16_t>(crew + hired);
        stadt->HireSailors(owner, static_cast<std::uint16_t>(hired));
    }
    return enough;
}

std::uint16_t CKonvoi::GetMaxCrew() const
{
    std::uint32_t sum = 0;
    for (const CSchiff* s : GetShips())
        sum += CSchiff::TypeValues(s->type).maxCrew;
    return static_cast<std::uint16_t>(sum);
}

std::uint16_t CKonvoi::GetMinCrew() const
{
    std::uint32_t sum = 0;
    for (const CSchiff* s : GetShips())
        sum += CSchiff::TypeValues(s->type).minCrew;
    return static_cast<std::uint16_t>(sum);
}

// The highest type number counts as the largest, and among equals the first in the chain wins. It
// walks the chain itself because the result is a table index; 0xFFFF means no ships.
std::uint16_t CKonvoi::GetLargestShip() const
{
    std::uint16_t best = 0xFFFF;
    std::uint8_t bestType = 0;
    const std::uint16_t size = World::GetSchiffTableSize();
    std::uint32_t guard = 0;
    for (std::uint16_t s = firstShip; s < size && guard++ < size; s = World::GetSchiff(s)->next)
    {
        const std::uint8_t type = World::GetSchiff(s)->type;
        if (best == 0xFFFF || type > bestType)
        {
            best = s;
            bestType = type;
        }
    }
    return best;
}

std::uint8_t CKonvoi::GetDisplaySpeed() const
{
    std::uint32_t speed = 255;
    for (const CSchiff* s : GetShips())
        speed = std::min(speed, s->GetDisplaySpeed());
    return static_cast<std::uint8_t>(speed);
}

// Needs a weapon of kind 0 or 1 and at least one sailor beyond the minimum crews. The ships are
// summed, so a shortage on one cancels a surplus on another: minimums of 10 with crews of 12 and 7
// and no spares make -1, hence false.
bool CKonvoi::CanBoard() const
{
    if (weapons[0] < 1 && weapons[1] < 1)
        return false;
    std::int32_t free = spareCrew;
    for (const CSchiff* s : GetShips())
        free += s->crew - CSchiff::TypeValues(s->type).minCrew;
    return static_cast<std::int16_t>(free) > 0;
}

// Replaces kinds 2 to 4 with amounts in proportion to the cannon total, which must be up to date.
// Each seed is 0 to 15, so a cannon brings 1.5 to 5.25; seed 2 with 10 cannons gives 8 * 10 / 4 =
// 20.
void CKonvoi::EquipShot()
{
    const GameTime now = World::GetGameTime();
    const std::int32_t seeds[3] = {static_cast<std::int32_t>(now & 15), static_cast<std::int32_t>((now + index) & 15),
                                   static_cast<std::int32_t>(World::GetDay() & 15)};
    for (int i = 0; i < 3; ++i)
        weapons[2 + i] = (seeds[i] + 6) * weapons[CannonKind] / 4;
}

// Resets a player convoy of at most one ship to a fixed outfit. Shipwrecked convoys and those with
// two or more ships are left as they are.
void CKonvoi::ReequipSingleShip(bool half)
{
    if (kind != CONVOY_PLAYER || (flags & KONVOI_FLAG_SHIPWRECKED) != 0)
        return;
    const std::vector<CSchiff*> ships = GetShips();
    if (ships.size() >= 2)
        return;
    std::int32_t ports = 0;
    if (!ships.empty())
    {
        const SchiffTypeValues& v = CSchiff::TypeValues(ships[0]->type);
        ships[0]->crew = v.maxCrew;
        ships[0]->cannons = v.gunPorts;
        ports = v.gunPorts;
    }
    crew = 0;
    spareCrew = 0;
    spareCannons = 0;
    weapons[CannonKind] = 0;
    for (int k = 2; k <= 4; ++k)
        weapons[k] = ports * (half ? 10 : 20);
    morale = 0x640000;
    cargo.fill(0);
    cargoPrice.fill(0);
    load = 0;
    AddCargo(0, 5000);
    AddCargo(4, 5000);
    foodDebt = 0;
    rumDebt = 0;
    RecalcCapacity();
}

// Creates a captain for 0xFFFF, else takes over the named one. The old captain's fate depends on
// where the named one is: he changes places with a captain from another convoy, or joins the
// tavern chain when the new one comes from a town.
void CKonvoi::AddCaptain(std::uint16_t captainIndex)
{
    if (captainIndex == 0xFFFF)
    {
        std::uint8_t nation = flagNation;
        if (nation >= 4)
        {
            const CHaendler* trader = GetHaendler();
            const CStadt* stadt = GetStadt();
            if (trader != nullptr && trader->homeNation < 4)
                nation = trader->homeNation;
            else if (stadt != nullptr && stadt->nation < 4)
                nation = stadt->nation;
            else
                nation = static_cast<std::uint8_t>(index % 4);
        }
        World::ReleaseCaptain(captain);
        const std::uint16_t fresh = World::AddCaptain();
        CCaptain* c = World::GetCaptain(fresh);
        if (c == nullptr)
            return;
        c->InitForConvoy((flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 ? std::uint8_t{CONVOY_PIRATE} : kind, nation);
        c->SetConvoy(index);
        captain = fresh;
        return;
    }

    CCaptain* c = World::GetCaptain(captainIndex);
    if (c == nullptr)
        return;
    // Both whereabouts are read before anything is written, because the branches below change the
    // captain's place and still need the old convoy or town.
    const std::uint16_t otherIndex = c->GetConvoy();
    CKonvoi* other = World::GetLiveKonvoi(otherIndex);
    const std::uint8_t inTown = c->GetTown();
    if (other != nullptr)
    {
        CCaptain* mine = World::GetCaptain(captain);
        if (other == this || mine == nullptr)
            return;
        // The two convoys swap captains.
        c->place = 0x7FFF;
        mine->place = 0x7FFF;
        other->captain = mine->index;
        captain = c->index;
        c->SetConvoy(index);
        mine->SetConvoy(otherIndex);
        return;
    }
    if (inTown < World::GetTownCount())
    {
        CStadt* stadt = World::GetStadt(inTown);
        // Out of the tavern chain.
        if (std::uint16_t* link = stadt->TavernLink(captainIndex))
            *link = c->next;
        c->place = CCaptain::Nowhere;
        c->SetConvoy(index);
        c->next = 0xFFFF;
        if (CCaptain* previous = World::GetCaptain(captain))
        {
            previous->next = stadt->firstCaptain;
            stadt->firstCaptain = previous->index;
            previous->place = CCaptain::Nowhere;
            previous->SetTown(inTown);
        }
        captain = captainIndex;
        return;
    }
    if (c->place == CCaptain::Nowhere)
    {
        captain = captainIndex;
        c->SetConvoy(index);
    }
}

void CKonvoi::UpdateCaptain(std::uint8_t action)
{
    if (CCaptain* c = World::GetLiveCaptain(captain))
        c->AddSkill(action, 1);
}

std::uint8_t CKonvoi::GetNation() const
{
    if (flagNation <= 4)
        return flagNation;
    const CHaendler* trader = GetHaendler();
    return trader != nullptr ? trader->homeNation : 4;
}

void CKonvoi::SetFlagNation(std::uint8_t nation)
{
    if (nation > 4)
        nation = 4;
    if (kind == CONVOY_TRANSPORT || kind == CONVOY_TREASURE || kind == CONVOY_MISSION || kind == CONVOY_TOWN)
        flagNation = nation;
}

std::uint8_t CKonvoi::GetKindArgument() const
{
    return kind == CONVOY_TRANSPORT || kind == CONVOY_TREASURE ? kindArgument : 255;
}

std::uint8_t CKonvoi::GetOwnerFlag() const
{
    if (const CHaendler* trader = GetHaendler())
        return trader->settingC;
    if ((flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 || kind == CONVOY_PIRATE || kind == CONVOY_UNIQUE_PIRATE ||
        kind == CONVOY_PLAYER_PIRATE)
        return 8;
    return 255;
}

// Collects the reasons against sailing as bits: 1 works in progress, 4 too few sailors, 16 and 32
// damage, 64 overload, 128 more spare cannons than free ports. Damage alone brings a notice but
// lets the convoy go; any other bit holds it back. States from LANDUNG on pass unchecked.
bool CKonvoi::CheckReadyToSail()
{
    if (state >= LANDUNG)
        return true;
    std::uint32_t problems = 0;
    if (state == REPAIRS || state == AUSBAU || state == NEUBAU)
        problems |= 1;
    const std::vector<CSchiff*> ships = GetShips();
    std::uint32_t minCrews = 0;
    std::uint16_t freePorts = 0;
    std::int64_t room = 0;
    std::int64_t mounted = 0;
    for (const CSchiff* s : ships)
    {
        const SchiffTypeValues& v = CSchiff::TypeValues(s->type);
        // Damaged means below a fifth of the full hull: 19 of 100 counts, 20 does not. The first
        // such ship sets 16, further ones add 32.
        if (static_cast<std::int64_t>(s->hull) * 5 < s->maxHull)
            problems = (problems & 16) != 0 ? (problems | 32) : (problems | 16);
        minCrews += v.minCrew;
        freePorts = static_cast<std::uint16_t>(freePorts + v.gunPorts - s->cannons);
        room += v.capacityFactor * 2000;
        mounted += s->cannons;
    }
    if (minCrews > crew)
        problems |= 4;
    if (spareCannons > 0 && static_cast<std::uint16_t>(spareCannons) > freePorts)
        problems |= 128;
    // Each cannon takes 1000 of room, mounted or spare: a capacity factor of 10 gives 20000, and 8
    // cannons leave 12000 for cargo.
    room -= 1000 * (mounted + std::max<std::int16_t>(spareCannons, 0));
    for (std::int32_t amount : cargo)
    {
        if (amount <= 0)
            continue;
        room -= amount;
        if (room < 0)
        {
            problems |= 64;
            break;
        }
    }
    const bool local = owner < World::GetHaendlerCount() && owner == GetNetGame().GetLocalTraderIndex();
    if (problems == 0)
        return true;
    if ((problems & ~48u) == 0)
    {
        if (local)
            GetNetGame().PostNotification(52, index, 0, 0);
        return true;
    }
    if (local && !GetNetGame().IsStepping())
        GetNetGame().PostNotification(25, index, problems, 0);
    return false;
}

// Gives a player convoy without ships a single SCHIFF_RETTUNGSBOOT and takes its goods, weapons
// and money. The flag set here also keeps ReequipSingleShip from outfitting it.
bool CKonvoi::AddNewShip()
{
    if (kind != CONVOY_PLAYER || !GetShips().empty())
        return false;
    const std::uint16_t ship = World::AddSchiff(town, owner, SCHIFF_RETTUNGSBOOT);
    AddSchiff(ship);
    flags |= KONVOI_FLAG_SHIPWRECKED;
    cargo.fill(0);
    cargoPrice.fill(0);
    weapons.fill(0);
    weaponPrice.fill(0);
    // The spares must be gone before UpdateShipStats runs, or it would deal them out to the new
    // ship.
    spareCannons = 0;
    spareCrew = 0;
    UpdateShipStats();
    RecalcCapacity();
    if (CHaendler* trader = GetHaendler())
        trader->money = 0;
    if (owner < World::GetHaendlerCount() && owner == GetNetGame().GetLocalTraderIndex())
        GetNetGame().PostNotification(31, index, 0, 0);
    RecomputeRoute(false);
    return true;
}

// The side is relative to this machine: 5 is the local trader's own convoy, 6 another player's, 4
// a pirate, else the flag nation. Machines can therefore get different answers for the same
// convoy.
std::uint8_t CKonvoi::GetBattleSide() const
{
    if (const CHaendler* trader = GetHaendler())
    {
        if (!trader->IsPlayerHouse())
            return flagNation & 3;
        return owner == GetNetGame().GetLocalTraderIndex() ? 5 : 6;
    }
    switch (kind)
    {
    case CONVOY_PLAYER:
        return 6;
    case CONVOY_PIRATE:
    case CONVOY_UNIQUE_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        return 4;
    case CONVOY_BUCCANEER:
    {
        const CHaendler* local = World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()));
        if (local == nullptr || GetNetGame().GetLocalTraderIndex() >= World::GetHaendlerCount())
            return flagNation;
        return local->GetReputation(flagNation) < 2 ? 4 : flagNation;
    }
    case CONVOY_AI_TRADER:
    case CONVOY_TRANSPORT:
    case CONVOY_TREASURE:
    case CONVOY_MISSION:
    case CONVOY_CLONE:
    case CONVOY_TOWN:
        return flagNation;
    default:
        return flagNation & 3;
    }
}

// Each branch clears one half of the byte: 0x5A becomes 0x50 for pirates and buccaneers without a
// trader, and 0x0A for player pirates.
void CKonvoi::ClearHostilityBits()
{
    if ((kind == CONVOY_PIRATE || kind == CONVOY_BUCCANEER || kind == CONVOY_UNIQUE_PIRATE) && GetHaendler() == nullptr)
        hostility &= 0xF0;
    else if (kind == CONVOY_PLAYER_PIRATE)
        hostility &= 0x0F;
}
