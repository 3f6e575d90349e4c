#include "ConvoyCommands.h"

#include "Captain.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SeaMap.h"
#include "SeaObject.h"
#include "Stadt.h"
#include "Value32.h"
#include "World.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
CStadt* ConvoyTownAt(std::uint32_t town)
{
    return town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

CHaendler* ConvoyTraderAt(std::uint32_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

// The amount of a command word; the most negative word would have no opposite and counts as the largest sale.
std::int32_t ConvoyMagnitude(std::int32_t amount)
{
    return amount == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -amount;
}

// Unlinks a ship from a convoy's chain and leaves its cannons and sailors in that convoy's spare pools.
bool TakeShipOut(CKonvoi& c, std::uint16_t ship)
{
    if (!c.UnlinkShip(ship))
        return false;
    CSchiff* s = World::GetSchiff(ship);
    c.spareCannons = static_cast<std::int16_t>(c.spareCannons + s->cannons);
    c.spareCrew = static_cast<std::int16_t>(c.spareCrew + s->crew);
    s->cannons = 0;
    s->crew = 0;
    return true;
}

// ---- Type 0: a course to a town or a point; the convoy gives up its automatic route and whom it followed.
void SetCourse(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr || c->state == SEESCHLACHT)
        return;
    c->autoRoute = false;
    if (World::GetLiveKonvoi(c->followTarget) != nullptr)
        c->SetFollowTarget(0xFFFF);
    if (r.a2 < World::GetTownCount())
        c->SetCourseToTown(static_cast<std::uint8_t>(r.a2));
    else
        c->SetCourse(r.GetI16(12), r.GetI16(16));
    // The new course needs a new estimate of the arrival.
    c->CalcArrivalTime();
}

// ---- Type 1: goods and weapons with the town, the own trading post or a partner convoy.
void TradeGoods(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr)
        return;
    const std::uint32_t item = r.GetU8(12);
    const bool weapons = (r.a3 & ItemFlagWeapon) != 0;
    const std::int32_t amount = static_cast<std::int32_t>(r.a4);

    if (r.a2 < World::GetTownCount())
    {
        if (r.a2 != c->town)
            return;
        if (amount >= 0)
            weapons ? c->BuyWeapons(item, amount) : c->BuyGoods(item, amount);
        else
            weapons ? c->SellWeapons(item, ConvoyMagnitude(amount))
                    : c->SellGoods(item, ConvoyMagnitude(amount), false);
    }
    else if ((r.a2 & TownFlagKontor) != 0)
    {
        if ((r.a2 & ~TownFlagKontor) != c->town)
            return;
        if (amount >= 0)
            weapons ? c->LoadWeaponsFromKontor(item, amount) : c->LoadFromKontor(item, amount);
        else
            weapons ? c->UnloadWeaponsToKontor(item, ConvoyMagnitude(amount))
                    : c->UnloadToKontor(item, ConvoyMagnitude(amount));
    }
    else if ((r.a2 & TownFlagPartner) != 0)
    {
        const std::uint32_t partnerIndex = r.a2 & ~TownFlagPartner;
        CKonvoi* partner = World::GetLiveKonvoi(partnerIndex);
        if (partner == nullptr || partner->town != c->town)
            return;
        const std::uint16_t p = static_cast<std::uint16_t>(partnerIndex);
        weapons ? c->TransferWeapons(p, item, amount) : c->TransferGoods(p, item, amount);
    }
}

// ---- Type 2
void HireCrew(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr || ConvoyTownAt(c->town) == nullptr)
        return;
    c->HireCrew(static_cast<std::int32_t>(r.a2));
    c->UpdateShipStats();
}

// A client hires a captain who waits in a tavern only in that tavern's town; one aboard a convoy is checked as
// that convoy's.
bool CaptainWithinReach(std::uint16_t captain, std::uint8_t town)
{
    const CCaptain* c = World::GetLiveCaptain(captain);
    return CommandSender() == 0 || c == nullptr || c->GetTown() == 255 || c->GetTown() == town;
}

// ---- Type 3: a ship lying free in a town becomes a convoy of its own with a captain.
void FormConvoy(CommandRecord& r)
{
    const std::uint16_t ship = r.GetU16(4);
    const CSchiff* s = World::GetLiveSchiff(ship);
    if (s == nullptr)
        return;
    CHaendler* owner = ConvoyTraderAt(s->owner);
    CStadt* town = ConvoyTownAt(s->town);
    // A ship already sailing in a convoy would leave the new convoy empty.
    const CKonvoi* holder = World::GetLiveKonvoi(s->convoy);
    if (owner == nullptr || !owner->MayAddConvoy() || town == nullptr ||
        World::GetLiveCaptain(r.GetU16(8)) == nullptr || (holder != nullptr && holder->HasShip(ship)) ||
        !CaptainWithinReach(r.GetU16(8), s->town))
        return;
    const std::uint16_t k = World::AddKonvoi(town->WholeX(), town->WholeY(), s->town, s->owner, ship,
                                             owner->IsPlayerHouse() ? CONVOY_PLAYER : CONVOY_AI_TRADER);
    CKonvoi* c = World::GetKonvoi(k);
    c->AddCaptain(r.GetU16(8));
    c->SetTown(c->town);
    // A player's convoy shows on the sea chart.
    if (owner->IsPlayerHouse())
        c->InsertSorted(&g_SeaList);
}

// ---- Type 4
void Follow(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    const std::uint16_t target = r.GetU16(8);
    if (c == nullptr || World::GetLiveKonvoi(target) == nullptr)
        return;
    c->SetFollowTarget(target);
}

// ---- Type 5: a player's convoy turns raider with the given hostility, its route looping or not.
void SetRaiderMode(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    const CHaendler* owner = c != nullptr ? ConvoyTraderAt(c->owner) : nullptr;
    if (owner == nullptr || !owner->IsPlayerHouse())
        return;
    c->SetStance(CONVOY_PLAYER, r.GetU8(8), r.a3 != 0);
}

// ---- Type 6: a trader plans a route point by point; a point off the map starts it.
void RouteAddPoint(CommandRecord& r)
{
    CHaendler* trader = ConvoyTraderAt(r.a1);
    if (trader == nullptr)
        return;
    CKonvoi* c = World::GetLiveKonvoi(r.a2);
    if (c == nullptr || c->owner != r.a1)
    {
        trader->routePoints.Clear();
        return;
    }
    if (trader->lastLink != r.a2)
    {
        trader->lastLink = r.GetU16(8);
        trader->routePoints.Clear();
    }
    if (r.a3 < static_cast<std::uint32_t>(SeaMapWidth) && r.a4 < static_cast<std::uint32_t>(SeaMapHeight))
    {
        const auto x = static_cast<std::int16_t>(r.a3);
        const auto y = static_cast<std::int16_t>(r.a4);
        if (IsPassable(x, y))
            trader->routePoints.Append(x, y);
        return;
    }
    c->StartRoute(trader->routePoints);
    trader->routePoints.Clear();
}

// ---- Type 8
void AddCaptain(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a2);
    const std::uint16_t captain = r.GetU16(4);
    // 0xFFFF asks for a new captain; any other index must name a captain in use, or a free slot would be
    // handed out twice.
    if (c == nullptr || (captain != 0xFFFF && World::GetLiveCaptain(captain) == nullptr) ||
        !CaptainWithinReach(captain, c->town))
        return;
    c->AddCaptain(captain);
}

// ---- Type 9
void AddShip(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    const std::uint16_t ship = r.GetU16(8);
    if (c == nullptr || World::GetLiveSchiff(ship) == nullptr)
        return;
    c->AddSchiff(ship);
    c->UpdateShipStats();
}

// ---- Type 14: dismiss sailors into the town's pool.
void DismissCrew(CKonvoi& c, std::uint32_t number)
{
    if (c.crew == 0)
        return;
    number = std::min<std::uint32_t>(number, c.crew);
    if (c.state != WARTEND)
        return;

    const std::uint64_t maxCrew = c.GetMaxCrew();
    const std::uint64_t crew = c.crew;
    const std::uint64_t ten = 10u << 16;
    const std::uint64_t penalty = maxCrew > crew ? (number + maxCrew - crew) * ten / maxCrew : number * ten / crew;
    c.morale -= static_cast<std::int32_t>(penalty);
    if (c.morale < 0)
        c.morale = 0;

    const std::uint32_t spare = c.spareCrew > 0 ? static_cast<std::uint32_t>(c.spareCrew) : 0;
    std::uint32_t rest = 0;
    if (number < spare)
    {
        c.spareCrew = static_cast<std::int16_t>(spare - number);
    }
    else
    {
        rest = number - spare;
        c.spareCrew = 0;
    }
    if (CStadt* town = ConvoyTownAt(c.town))
    {
        if (town->sailors + number < 65535)
            town->sailors = static_cast<std::uint16_t>(town->sailors + number);
    }
    const std::vector<CSchiff*> ships = c.GetShips();
    for (CSchiff* s : ships)
    {
        if (rest == 0)
            break;
        const std::uint8_t minCrew = CSchiff::TypeValues(s->type).minCrew;
        const std::uint32_t excess = s->crew > minCrew ? s->crew - minCrew : 0;
        const std::uint32_t given = std::min(excess, rest);
        s->crew = static_cast<std::uint8_t>(s->crew - given);
        rest -= given;
    }
    for (CSchiff* s : ships)
    {
        if (rest == 0)
            break;
        const std::uint32_t given = std::min<std::uint32_t>(s->crew, rest);
        s->crew = static_cast<std::uint8_t>(s->crew - given);
        rest -= given;
    }
    c.RecalcCapacity();
}

void DismissCrewCommand(CommandRecord& r)
{
    if (CKonvoi* c = World::GetLiveKonvoi(r.a1))
        DismissCrew(*c, r.a2);
}

// ---- Type 10
void RemoveShip(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    const std::uint32_t ship = r.a2;
    if (c == nullptr || World::GetLiveSchiff(ship) == nullptr)
        return;
    const bool only = c->firstShip == ship &&
                      World::GetLiveSchiff(World::GetSchiff(static_cast<std::uint16_t>(ship))->next) == nullptr;
    if (only && (c->flags & KONVOI_FLAG_IN_TRANSFER) == 0)
        DismissCrew(*c, c->crew);
    c->RemoveSchiff(static_cast<std::uint16_t>(ship));
}

// Ships and sailors change convoys only where both lie, in one town; the host's own commands are not held to it.
bool InOnePlace(const CKonvoi& a, const CKonvoi& b)
{
    return CommandSender() == 0 || (a.town == b.town && a.town < World::GetTownCount());
}

// ---- Type 12: a ship from one convoy to another, optionally one back.
void MoveShip(CommandRecord& r)
{
    CKonvoi* giver = World::GetLiveKonvoi(r.a1);
    CKonvoi* taker = World::GetLiveKonvoi(r.a2);
    if (giver == nullptr || taker == nullptr || World::GetLiveSchiff(r.a3) == nullptr || !InOnePlace(*giver, *taker))
        return;
    const std::uint16_t ship = static_cast<std::uint16_t>(r.a3);
    if (!giver->HasShip(ship) || !TakeShipOut(*giver, ship))
        return;
    CSchiff* s = World::GetSchiff(ship);
    s->next = taker->firstShip;
    taker->firstShip = ship;
    s->convoy = r.GetU16(8);

    const std::uint16_t back = r.GetU16(16);
    if (World::GetLiveSchiff(back) != nullptr)
    {
        if (taker->HasShip(back) && TakeShipOut(*taker, back))
        {
            CSchiff* b = World::GetSchiff(back);
            b->next = giver->firstShip;
            giver->firstShip = back;
            b->convoy = r.GetU16(4);
        }
    }
    giver->UpdateShipStats();
    giver->RecalcCapacity();
    taker->UpdateShipStats();
    taker->RecalcCapacity();
}

// ---- Type 13
void LandingChoice(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr || c->state != LANDE_AN || c->stateCounter < 2)
        return;
    CHaendler* owner = ConvoyTraderAt(c->owner);
    if (owner == nullptr)
        return;
    if (!owner->IsPlayerHouse())
    {
        World::SetKonvoiState(c->index, ZUHAFEN);
    }
    else if (r.a2 == 0)
    {
        c->stateCounter = 0;
        World::SetKonvoiState(c->index, LANDE_AB);
    }
    else
    {
        c->stateCounter = 1;
    }
}

// ---- Type 15: sailors from one convoy to another.
void TransferCrew(CommandRecord& r)
{
    CKonvoi* giver = World::GetLiveKonvoi(r.a1);
    CKonvoi* taker = World::GetLiveKonvoi(r.a2);
    if (giver == nullptr || taker == nullptr || !InOnePlace(*giver, *taker))
        return;
    const std::vector<CSchiff*> giverShips = giver->GetShips();
    const std::vector<CSchiff*> takerShips = taker->GetShips();
    // Counted where the sailors are, so that a total that already holds the spare ones makes nobody up.
    std::int64_t aboard = std::max<std::int16_t>(giver->spareCrew, 0);
    for (const CSchiff* s : giverShips)
        aboard += s->crew;
    std::int64_t amount = std::min<std::int64_t>(static_cast<std::int32_t>(r.a3), aboard);
    if (amount <= 0)
        return;
    std::int64_t berths = -std::max<std::int16_t>(taker->spareCrew, 0);
    for (const CSchiff* s : takerShips)
        berths += CSchiff::TypeValues(s->type).maxCrew - s->crew;
    if (berths < 1)
        return;
    const std::int64_t moved = std::min(amount, berths);
    taker->spareCrew = static_cast<std::int16_t>(taker->spareCrew + moved);
    std::int64_t missing = moved;
    for (CSchiff* s : giverShips)
    {
        const std::int64_t given = std::min<std::int64_t>(s->crew, missing);
        s->crew = static_cast<std::uint8_t>(s->crew - given);
        missing -= given;
    }
    giver->spareCrew = static_cast<std::int16_t>(std::max<std::int64_t>(giver->spareCrew - missing, 0));
    giver->UpdateShipStats();
    giver->RecalcCapacity();
    taker->UpdateShipStats();
    taker->RecalcCapacity();
}

// ---- Type 16: the convoy is the u16 at 4, checked as the whole of a1.
void SetKeepEmpty(CommandRecord& r)
{
    const std::uint16_t index = r.GetU16(4);
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr)
        return;
    if (r.a2 != 0)
    {
        c->flags &= ~KONVOI_FLAG_IN_TRANSFER;
        if ((c->flags & KONVOI_FLAG_SPLIT_OFF) == 0 && c->GetShips().empty())
        {
            DismissCrew(*c, c->crew);
            World::DeleteKonvoi(index);
        }
        return;
    }
    const CHaendler* owner = ConvoyTraderAt(c->owner);
    if (owner != nullptr && owner->IsPlayerHouse() && ConvoyTownAt(c->town) != nullptr && c->state == WARTEND)
        c->flags |= KONVOI_FLAG_IN_TRANSFER;
}

// ---- Type 17: the trader's own convoy sails the route planned for it.
void ConvoyStartRoute(CommandRecord& r)
{
    CHaendler* trader = ConvoyTraderAt(r.a1);
    CKonvoi* c = World::GetLiveKonvoi(r.a2);
    if (trader == nullptr || c == nullptr || trader->routePoints.Count() == 0 || c->owner != r.a1)
        return;
    c->StartRoute(trader->routePoints);
}

// ---- Type 19: a raider at sea plans its way again from where it is.
void RecomputeRoute(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr || c->kind != CONVOY_PLAYER || c->state != AUF_SEE)
        return;
    c->RecomputeRoute(true);
}

// ---- Type 20
void SetShipFlags(CommandRecord& r)
{
    CSchiff* s = World::GetLiveSchiff(r.a1);
    if (s == nullptr)
        return;
    CKonvoi* c = World::GetLiveKonvoi(s->convoy);
    if (c == nullptr || c->state > AUF_SEE)
        return;
    if (r.a2 >= 2 && r.a3 >= 2)
        return;
    if (r.a2 < 2)
        s->fullCannons = r.a2 != 0;
    if (r.a3 < 2)
        s->fullCrew = r.a3 != 0;
    c->UpdateShipStats();
    c->RecalcCapacity();
}

// ---- Type 33
void RepairShip(CommandRecord& r)
{
    CHaendler* trader = ConvoyTraderAt(r.GetU8(15));
    const std::uint16_t ship = r.GetU16(12);
    CSchiff* s = World::GetLiveSchiff(ship);
    const std::uint8_t town = r.GetU8(14);
    if (trader == nullptr || s == nullptr || ConvoyTownAt(town) == nullptr || s->town != town || s->state != 0)
        return;
    // The town's price now, whatever the sender priced: every machine charges it alike.
    const std::int32_t price = CStadt::RepairPrice(static_cast<std::int64_t>(s->maxHull) - s->hull,
                                                   trader->GetReputationLevelInTown(town));
    if (trader->money < price)
        return;
    // Too short a repair for the event's rate (the shipyard's offer has no duration): mended at once.
    if (r.a2 < 8)
    {
        // The convoy's figures would not follow a ship mended inside it.
        if (World::GetLiveKonvoi(s->convoy) != nullptr)
            return;
        trader->money = WrappingSub(trader->money, price);
        s->hull = s->maxHull;
        return;
    }
    const GameTime now = World::GetGameTime();
    CEreignis* repair = CEreignisListe::Get().Add(now + 1);
    // A full queue repairs nothing, and nothing is paid.
    if (repair == nullptr)
        return;
    trader->money = WrappingSub(trader->money, price);
    // The hull mended every 8 ticks, in whole hull points rounded up: the 16.16 rate would not fit its 16 bits.
    const std::uint32_t perStep = static_cast<std::uint32_t>(std::max(s->maxHull - s->hull, 0)) / (r.a2 / 8);
    const std::uint32_t points = std::min<std::uint32_t>((perStep + 0xFFFF) >> 16, 0xFFFF);
    repair->type = EREIGNIS_SHIP_REPAIR;
    repair->SetU32(0, now + r.a2);
    repair->SetU16(4, static_cast<std::uint16_t>(points));
    repair->SetU16(6, ship);
    repair->SetU8(8, town);
    s->state = REPAIRS;
}

// ---- Type 92
void PayConvoy(CommandRecord& r)
{
    CHaendler* trader = ConvoyTraderAt(r.GetU8(4));
    CKonvoi* c = World::GetLiveKonvoi(r.GetU16(12));
    const auto amount = static_cast<std::int32_t>(r.a2);
    if (trader == nullptr || c == nullptr || !World::CanAfford(r.GetU8(4), amount))
        return;
    // The amount comes from the packet: in 32 bits with wrap-around, the same bits on every peer.
    trader->money = WrappingSub(trader->money, amount);
    trader->BookMisc(WrappingSub(0, amount));
    c->morale = 0x58000;
}

// ---- Type 18: the end of a raider's voyage, one ship kept and the booty divided.
void DivideLoot(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    // Only a raider divides booty, and once a voyage: the division ends the raid, or every repeat would mend and
    // re-equip the kept ship for nothing.
    if (c == nullptr || c->hostility == 0)
        return;
    const CSchiff* kept = World::GetLiveSchiff(r.GetU16(8));
    const bool divides = c->kind == CONVOY_PLAYER && (c->flags & KONVOI_FLAG_SHIPWRECKED) == 0 && kept != nullptr &&
                         kept->convoy == c->index && c->GetStadt() != nullptr;
    c->DivideLoot(r.GetU16(8));
    if (divides)
        c->hostility = 0;
}

// ---- Type 98: the trader cheers the crew of the first convoy.
void AddMorale(CommandRecord& r)
{
    CHaendler* trader = ConvoyTraderAt(r.a1);
    if (trader == nullptr)
        return;
    if (CKonvoi* c = World::GetLiveKonvoi(trader->firstKonvoi))
        c->RaiseMorale(static_cast<std::int32_t>(r.a2));
}

// ---- Type 7: the town's service for a convoy that waits in it: its repair.
void ConvoyTownAction(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr || c->state != WARTEND)
        return;
    if (CStadt* town = ConvoyTownAt(c->town))
        town->RepairConvoy(r.GetU16(4));
}

// ---- Type 11
void ConvoyCaptainAction(CommandRecord& r)
{
    if (CKonvoi* c = World::GetLiveKonvoi(r.a1))
        c->UpdateCaptain(r.GetU8(8));
}

// ---- Type 31: a tavern captain takes a ship to sea.
void StartPirateCaptain(CommandRecord& r)
{
    const std::uint16_t ship = r.GetU16(4);
    const std::uint16_t captain = r.GetU16(6);
    CSchiff* s = World::GetLiveSchiff(ship);
    CCaptain* skipper = World::GetLiveCaptain(captain);
    if (s == nullptr || skipper == nullptr || s->state != 0 || ConvoyTraderAt(s->owner) == nullptr ||
        (skipper->flags & CAPTAIN_FLAG_MISSION) == 0)
        return;
    CStadt* town = ConvoyTownAt(s->town);
    std::uint16_t* tavern = town != nullptr ? town->TavernLink(captain) : nullptr;
    if (tavern == nullptr)
        return;
    if (CKonvoi* holder = World::GetLiveKonvoi(s->convoy))
        holder->RemoveSchiff(ship);
    if (World::GetLiveKonvoi(s->convoy) != nullptr)
        return;

    const std::uint8_t owner = s->owner;
    World::RemoveSchiffFromOwner(ship);
    // The convoy's dissolution may have sent its own captain to the tavern ahead of this one.
    if ((tavern = town->TavernLink(captain)) != nullptr)
        *tavern = skipper->next;
    skipper->next = 0xFFFF;
    skipper->place = CCaptain::Nowhere;

    const SchiffTypeValues& type = CSchiff::TypeValues(s->type);
    s->crew = type.maxCrew;
    s->hull = s->maxHull;
    s->fullCannons = true;

    // Without an owner of its own: the house that sent it is kept as its destination.
    const std::uint16_t k =
        World::AddKonvoi(town->WholeX(), town->WholeY(), s->town, s->owner, ship, CONVOY_PLAYER_PIRATE);
    CKonvoi* c = World::GetKonvoi(k);
    c->AddCaptain(captain);
    c->spareCannons = 0;
    s->cannons = type.gunPorts;
    c->weapons[0] = s->crew;
    c->weapons[1] = s->crew;
    c->weapons[2] = 50 * c->cannonSlots;
    c->weapons[3] = 20 * c->cannonSlots;
    c->weapons[4] = 30 * c->cannonSlots;
    c->UpdateShipStats();
    c->RecalcCapacity();
    c->kindArgument = 0;
    c->destinationTown = owner;

    CRoutePoints route;
    BuildPirateRoute(route, r.GetU16(8), r.GetU8(11));
    if (route.Count() > 0)
        c->SetCourse(route[0].x, route[0].y);
    c->CalcArrivalTime();

    const std::uint16_t control = CEreignisListe::Get().AddGetIndex(World::GetGameTime());
    if (CEreignis* e = CEreignisListe::Get().GetEntry(control))
    {
        c->pendingEvent = control;
        e->type = EREIGNIS_CONTROLPIRATE;
        e->SetU32(0, 0);
        e->SetU16(4, k);
        e->SetU8(6, skipper->firstName);
        e->SetU8(7, skipper->familyName);
        e->SetU8(8, owner);
        // The command's two bytes keep their places; the pirate starts at work.
        e->SetU8(9, 1);
        e->SetU8(10, r.GetU8(10));
        e->SetU8(11, r.GetU8(11));
    }

    CNachricht message;
    message.type = 600;
    message.senderKind = 2;
    message.senderA = skipper->firstName;
    message.senderB = skipper->familyName;
    message.SetU32(4, static_cast<std::uint32_t>(-111111));
    message.SetU16(8, k);
    CNachrichtenListe::Get().AddMerged(owner, message);
}
} // namespace

void RegisterConvoyCommands(CCommandTable& table)
{
    table.Set(CmdConvoySetCourse, &SetCourse);
    table.Set(CmdConvoyTradeGoods, &TradeGoods);
    table.Set(CmdConvoyHireCrew, &HireCrew);
    table.Set(CmdShipFormConvoy, &FormConvoy);
    table.Set(CmdConvoyFollow, &Follow);
    table.Set(CmdConvoySetRaiderMode, &SetRaiderMode);
    table.Set(CmdRouteAddPoint, &RouteAddPoint);
    table.Set(CmdConvoyAddCaptain, &AddCaptain);
    table.Set(CmdConvoyAddShip, &AddShip);
    table.Set(CmdConvoyRemoveShip, &RemoveShip);
    table.Set(CmdConvoyMoveShip, &MoveShip);
    table.Set(CmdConvoyLandingChoice, &LandingChoice);
    table.Set(CmdConvoyDismissCrew, &DismissCrewCommand);
    table.Set(CmdConvoyTransferCrew, &TransferCrew);
    table.Set(CmdConvoySetKeepEmpty, &SetKeepEmpty);
    table.Set(CmdConvoyStartRoute, &ConvoyStartRoute);
    table.Set(CmdConvoyRecomputeRoute, &RecomputeRoute);
    table.Set(CmdShipSetFlags, &SetShipFlags);
    table.Set(CmdShipRepair, &RepairShip);
    table.Set(CmdTraderPayConvoy, &PayConvoy);
    table.Set(CmdConvoyDivideLoot, &DivideLoot);
    table.Set(CmdConvoyAddMorale, &AddMorale);
    table.Set(CmdConvoyTownAction, &ConvoyTownAction);
    table.Set(CmdConvoyCaptainAction, &ConvoyCaptainAction);
    table.Set(CmdStartPirateCaptain, &StartPirateCaptain);
}
