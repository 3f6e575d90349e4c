// How a convoy moves between harbours and the open sea: courses and planned routes, leaving and entering a
// harbour, the step of each tick in a harbour, the ends of routes, storms, arrival estimates and repairs. The step
// along the route itself is the sea object's; the convoy gives it the speed and answers its calls.
#include "Autoorder.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NetGame.h"
#include "OptionFlag.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SeaMap.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "WatchEvents.h"
#include "World.h"
#include "WorldSignals.h"

#include <algorithm>
#include <vector>

namespace
{
// EndRouteAtSea sends leaving convoys to this point. It must lie inside both removal zones tested
// there, x above 9688 with y below 40 and x above 9723, or a convoy that arrives would be sent
// here again instead of being deleted.
constexpr SeaPoint MapExit{9726, 2};
// One sixteenth of a map unit (4096 of 65536), so a convoy placed with it still has the harbour's
// own whole coordinates.
constexpr std::uint16_t PlacedFraction = 0x1000;
constexpr std::uint32_t SituationLanding = 0x10;
constexpr std::uint32_t SituationFounded = 0x10000;

enum : std::uint8_t
{
    MessageEnteredTown = 10,
    MessageUnwelcome = 16,
    MessageRouteEnd = 17,
    MessageHostileArrival = 20
};

// Log-book messages of a capture and of a release.
constexpr std::uint16_t MessageCaptiveTaken = 15;
// The same number as MessageUnwelcome, without a clash: this one goes into CNachricht::type, the
// other is a kind given to PostMessage.
constexpr std::uint16_t MessageCaptiveReleased = 16;

// The owner's log book tells of the release and forgets the capture.
void TellOfRelease(const CKonvoi& convoy, const CCaptain& captive)
{
    CNachrichtenListe& book = CNachrichtenListe::Get();
    CNachricht message;
    message.type = MessageCaptiveReleased;
    message.SetConvoySender(convoy.index);
    message.parameters[0] = captive.firstName;
    message.parameters[1] = captive.familyName;
    message.parameters[2] = convoy.town;
    book.Add(convoy.owner, message);
    // The capture is found by the captain's two names. They sit at parameters 1 and 2 because
    // TakeCaptive puts the nation at 0, while the release message above has them at 0 and 1. A
    // change to either layout must be carried into this comparison.
    const std::uint16_t capture =
        book.FindFirst(convoy.owner, MessageCaptiveTaken,
                       [&captive](const CNachricht& m)
                       { return m.parameters[1] == captive.firstName && m.parameters[2] == captive.familyName; });
    book.Remove(convoy.owner, capture);
}

enum : std::uint8_t
{
    NotificationUnwelcome = 0,
    NotificationLandingPossible = 11,
    NotificationLandingRefused = 12
};

FixedPoint16 FromWholeAndFraction(std::int16_t whole, std::uint16_t fraction)
{
    // The whole part passes through uint16_t so that a negative value does not spread its sign
    // before the shift. 5 with 0x1000 gives 0x00051000; -1 with 0x1000 gives 0xFFFF1000, that is
    // -1 plus a sixteenth.
    return FixedPoint16::FromRaw(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(whole)) << 16 | fraction));
}

// The exact floor of the square root.
std::uint32_t FloorSqrt(std::uint32_t v)
{
    // Works out one binary digit of the root per round, from the highest power of four down, with
    // integers alone. For v = 10 the round with bit 4 leaves v = 6 and root = 4, the round with
    // bit 1 tests 6 >= 5 and leaves root = 3.
    std::uint32_t root = 0;
    for (std::uint32_t bit = 1u << 30; bit != 0; bit >>= 2)
    {
        if (v >= root + bit)
        {
            v -= root + bit;
            root = (root >> 1) + bit;
        }
        else
        {
            root >>= 1;
        }
    }
    return root;
}

bool HuntsNation(std::uint8_t hostility, std::uint8_t nation)
{
    // One bit per nation: hostility 0x05 hunts nations 0 and 2. The test against 8 comes first, so
    // that larger values, such as a 255 for no nation, count as not hunted.
    return nation < 8 && ((hostility >> nation) & 1) != 0;
}

// Takes a convoy out of its town's convoy chain.
void LeaveTownChain(CStadt& town, std::uint16_t index)
{
    // Walks a pointer to the link rather than to the convoy, so the head of the chain and a later
    // entry are taken out the same way. The guard ends the walk after as many steps as the table
    // has entries, even if the chain runs in a circle. A convoy that is not in the chain leaves it
    // unchanged.
    const std::uint16_t size = World::GetKonvoiTableSize();
    std::uint16_t* link = &town.firstKonvoi;
    for (std::uint32_t guard = 0; *link < size && guard < size; ++guard)
    {
        CKonvoi* c = World::GetKonvoi(*link);
        if (*link == index)
        {
            *link = c->nextInTown;
            c->nextInTown = 0xFFFF;
            return;
        }
        link = &c->nextInTown;
    }
}

void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t third, std::uint32_t w, std::uint32_t v)
{
    GetNetGame().PostMessage(kind, trader, third, w, v);
}

std::uint32_t Unsigned(std::int16_t whole)
{
    // Sign-extends, so -1 travels as 0xFFFFFFFF and is -1 again when cut back to 16 bits.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(whole));
}
} // namespace

// ---- State and town, on the convoy and its ships alike

void CKonvoi::SetState(std::uint8_t newState)
{
    state = newState;
    for (CSchiff* s : GetShips())
        s->state = newState;
}

void CKonvoi::SetTown(std::uint8_t newTown)
{
    town = newTown;
    for (CSchiff* s : GetShips())
        s->town = newTown;
}

bool CKonvoi::IsLocalPlayers() const
{
    return GetHaendler() != nullptr && owner == GetNetGame().GetLocalTraderIndex();
}

void CKonvoi::NotifyTownSignal(std::uint8_t newTown)
{
    // For a convoy of another player, or one outside a town, the new town is not even stored. The
    // ships keep their own town here, unlike with SetTown, and listeners are given the previous
    // town after the field has changed.
    if (!IsLocalPlayers() || GetStadt() == nullptr)
        return;
    const std::uint8_t previous = town;
    town = newTown;
    World::Signals().konvoiChanged.emit(previous, index);
}

void CKonvoi::OnCreatedInTown()
{
    if (IsLocalPlayers() && GetStadt() != nullptr)
        World::Signals().konvoiChanged.emit(town, index);
}

// ---- Courses

bool CKonvoi::SetCourse(std::int16_t px, std::int16_t py)
{
    // Returns true when a route was set. False means the convoy turned back into its harbour, is
    // already lying in the town it was sent to, has no ships, or has a ship that cannot sail. From
    // a harbour this merely begins the departure; TickInHarbour completes it through Depart.
    SetFollowTarget(0xFFFF);
    if (CStadt* stadt = GetStadt())
    {
        // Back to the harbour being left: the convoy turns round and comes in again.
        if (stadt->WholeX() == px && stadt->WholeY() == py)
        {
            if (state == AUSLAUF || state == LANDE_AB)
            {
                // Leaving is swapped for the matching way in, and the harbour ticks then finish
                // with EnterHarbour or EndLanding. The convoy is still on the harbour list, so it
                // needs no new insertion.
                SetState(state == AUSLAUF ? ZUHAFEN : LANDE_AN);
                StopMoving();
            }
            return false;
        }
        const std::vector<CSchiff*> ships = GetShips();
        if (ships.empty())
            return false;
        // The order of the state values matters here: states below LANDUNG stow, are checked for
        // seaworthiness and leave by AUSLAUF, the others skip both and leave by LANDE_AB. Stowing
        // comes before the check, so a departure that is then refused has already moved crew, guns
        // and cargo.
        if (state < LANDUNG)
        {
            StowForDeparture();
            bool refreshed = false;
            for (const CSchiff* s : ships)
            {
                if (s->CanSail())
                    continue;
                // The first ship that fails may be judged on outdated values, so these are worked
                // out anew, once per call, and the ship is asked again below.
                if (!refreshed)
                {
                    UpdateShipStats();
                    RecalcCapacity();
                    refreshed = true;
                }
                // A mission's pirate fleet sails whatever its state.
                if (!s->CanSail() && kind != CONVOY_PLAYER_PIRATE)
                {
                    autoRoute = false;
                    return false;
                }
            }
        }
        SetState(state < LANDUNG ? AUSLAUF : LANDE_AB);
        // The convoy is put back on the town's point wherever it lay in the harbour, so the route
        // below begins exactly there. This has to come before the sorted insertion.
        x = FromWholeAndFraction(stadt->WholeX(), PlacedFraction);
        y = FromWholeAndFraction(stadt->WholeY(), PlacedFraction);
        InsertSorted(&g_HarbourList);
    }
    CRoutePoints points(2);
    points.Append(WholePosition());
    points.Append(px, py);
    SetRoute(points);
    repeatRoute = routeLoops;
    return true;
}

bool CKonvoi::SetCourseToTown(std::uint8_t townIndex)
{
    const CStadt* target = World::GetStadt(townIndex);
    if (target == nullptr)
        return false;
    // Must be cleared before SetCourse, which copies routeLoops into repeatRoute.
    routeLoops = false;
    repeatRoute = false;
    return SetCourse(target->WholeX(), target->WholeY());
}

void CKonvoi::StartRoute(const CRoutePoints& points)
{
    if (points.Count() == 0)
        return;
    // In a harbour the first point is used just to start the departure. If SetCourse refuses, the
    // state is still a harbour state and the check below drops the whole route.
    if (state == WARTEND || state == ZUHAFEN || state == LANDUNG || state == LANDE_AN)
        SetCourse(points[0].x, points[0].y);
    if (state != AUSLAUF && state != LANDE_AB && state != AUF_SEE)
        return;
    CRoutePoints list(points.Count() + 2);
    list.Append(WholePosition());
    for (std::int32_t i = 0; i < points.Count(); ++i)
        list.Append(points[i]);
    // A first point equal to the present position goes here. At A with the points A, B, C the list
    // A, A, B, C becomes A, B, C, and a looping route is then closed to A, B, C, A. A single
    // target leaves two points and is not closed.
    list.RemoveConsecutiveDuplicates();
    if (list.Count() > 2 && routeLoops)
        list.Append(WholePosition());
    repeatRoute = routeLoops;
    SetRoute(list);
    // A player's convoy sails straight from point to point; it keeps every point it was given (each was checked
    // as water when it was planned), after the first step that the route sets for it.
    if (kind == CONVOY_PLAYER && route != nullptr && routeOwned && route->Count() == 2 && list.Count() > 2)
    {
        const SeaPoint first = (*route)[0];
        route->Assign(list);
        (*route)[0] = first;
        ForgetRouteStep();
    }
    // Has to follow the last change to the route, since the estimate adds up the route's own legs.
    CalcArrivalTime();
    autoRoute = false;
}

void CKonvoi::SetStance(std::uint8_t newKind, std::uint8_t newHostility, bool loop)
{
    // A kind other than these three makes the convoy a peaceful trader: it hunts no nation and its
    // route does not repeat.
    if (newKind != CONVOY_PLAYER && newKind != CONVOY_PIRATE && newKind != CONVOY_BUCCANEER)
    {
        kind = CONVOY_AI_TRADER;
        hostility = 0;
        routeLoops = false;
        repeatRoute = false;
        return;
    }
    kind = newKind;
    hostility = newHostility;
    // The route needs rebuilding only when looping is being switched on; otherwise the two flags
    // are enough.
    if (!loop || routeLoops)
    {
        routeLoops = loop;
        repeatRoute = loop;
        return;
    }
    routeLoops = true;
    repeatRoute = true;
    if (route == nullptr || route->Count() <= 2 || route->Last() == (*route)[0])
        return;
    // The loop starts here: the points still ahead, then those already passed, and back.
    CRoutePoints rebuilt(route->Count() + 2);
    // With the route P0, P1, P2, P3, routeIndex 2 and the convoy at X, the new list is X, P2, P3,
    // P0, P1, X. routeLoops is already set by now, because StartRoute reads it.
    rebuilt.Append(WholePosition());
    for (std::int32_t i = routeIndex; i < route->Count(); ++i)
        rebuilt.Append((*route)[i]);
    for (std::int32_t i = 0; i < routeIndex && i < route->Count(); ++i)
        rebuilt.Append((*route)[i]);
    rebuilt.Append(WholePosition());
    StartRoute(rebuilt);
}

void CKonvoi::StowForDeparture()
{
    const std::vector<CSchiff*> ships = GetShips();
    if (spareCrew != 0)
    {
        // A positive spareCrew is sailors waiting for a berth, a negative one is sailors the ships
        // must give up. With 10 spare and two ships manned 20 of 25 and 10 of 20, each takes 5.
        // When giving up, no ship goes below its minCrew, and what cannot be met is dropped.
        std::int32_t spare = spareCrew;
        std::int32_t aboard = 0;
        for (CSchiff* s : ships)
        {
            const SchiffTypeValues& v = CSchiff::TypeValues(s->type);
            if (spare < 0)
            {
                const std::int32_t given = std::min<std::int32_t>(std::max(s->crew - v.minCrew, 0), -spare);
                s->crew = static_cast<std::uint8_t>(s->crew - given);
                spare += given;
            }
            else
            {
                const std::int32_t taken = std::min<std::int32_t>(std::max(v.maxCrew - s->crew, 0), spare);
                s->crew = static_cast<std::uint8_t>(s->crew + taken);
                spare -= taken;
            }
            aboard += s->crew;
        }
        // Sailors who found no berth stay ashore.
        crew = static_cast<std::uint16_t>(aboard);
        spareCrew = 0;
    }
    if (spareCannons != 0)
    {
        // Works as for the crew: a positive count fills free gun ports in the order of the ships,
        // a negative one takes guns away. A ship with fullCannons set gives none up.
        std::int32_t spare = spareCannons;
        for (CSchiff* s : ships)
        {
            if (spare < 0 && s->cannons > 0 && !s->fullCannons)
            {
                const std::int32_t given = std::min<std::int32_t>(s->cannons, -spare);
                s->cannons = static_cast<std::uint8_t>(s->cannons - given);
                spare += given;
            }
            else if (spare > 0)
            {
                const std::int32_t taken =
                    std::min<std::int32_t>(std::max(CSchiff::TypeValues(s->type).gunPorts - s->cannons, 0), spare);
                s->cannons = static_cast<std::uint8_t>(s->cannons + taken);
                spare -= taken;
            }
        }
        // Guns that found a port stay counted in the load; those left over are taken off it at
        // 1000 each. Three left over lower the load by 3000 and the cannon stock by 3, though not
        // below zero.
        if (spare > 0)
        {
            load -= 1000 * spare;
            weapons[CannonKind] = std::max(weapons[CannonKind] - spare, 0);
        }
        spareCannons = 0;
    }
    // An overloaded hold leaves the excess ashore, ware by ware; a pass that frees nothing more ends it (what is
    // left is the cannons' room).
    for (bool cut = true; capacity < static_cast<std::uint32_t>(std::max(load, 0)) && cut;)
    {
        cut = false;
        for (std::int32_t& amount : cargo)
        {
            if (load <= 0)
                break;
            // Each ware shrinks in the ratio of capacity to load, rounded down to 1000, and the
            // load falls as the pass goes on. With capacity 10000 and two wares of 8000, the first
            // pass keeps 5000 and 6000, the second 4000 and 6000, which fits. The product is
            // formed in 64 bits because it can outgrow 32.
            std::int32_t kept = static_cast<std::int32_t>(static_cast<std::int64_t>(amount) * capacity / load);
            kept -= kept % 1000;
            if (kept != amount)
                cut = true;
            load -= amount - kept;
            amount = kept;
        }
    }
}

std::int32_t CKonvoi::GetSpeed()
{
    std::uint32_t slowest = 0x7FFFFFFF;
    for (const CSchiff* s : GetShips())
        slowest = std::min(slowest, s->GetSpeed());
    // The slowest ship sets the pace, and a convoy without ships keeps the huge starting value.
    // Load and capacity count in whole units of 1024: a slowest speed of 100 with 10240 loaded of
    // 20480 loses 10 * 100 / (20 * 10) = 5 and gives 95.
    std::uint32_t speed = slowest;
    // A full hold costs a tenth of the speed; a small hold nothing.
    if (capacity > 1024)
        speed -= ((static_cast<std::uint32_t>(load) / 1024) * slowest) / ((capacity / 1024) * 10);
    return static_cast<std::int32_t>(speed);
}

void CKonvoi::CalcArrivalTime()
{
    // Zero stands for no estimate. It remains so for computer houses, for most convoys without a
    // house, without a route, and at speed 0.
    arrivalTime = 0;
    const CHaendler* trader = GetHaendler();
    const bool estimated =
        trader != nullptr ? trader->IsPlayerHouse() : (kind == CONVOY_TREASURE || kind == CONVOY_PLAYER_PIRATE);
    if (!estimated || route == nullptr || route->Count() == 0)
        return;
    const std::int32_t speedNow = GetSpeed();
    if (speedNow == 0)
        return;
    std::uint32_t t = World::GetGameTime();
    // The harbour step still to come: a counter of 0 adds one tick, a counter of 1 adds none.
    if (GetStadt() != nullptr)
        t += 1u - stateCounter;
    if (toTown < World::GetTownCount())
        t += 1;
    for (std::int32_t i = route->Count() - 1; i > 0; --i)
    {
        // Each leg is rounded down and then given one tick more, so even a very short one costs
        // time. A leg of 300 by 400 is 500 long; at speed 2000 it takes 500 * 65536 / (2000 * 39)
        // = 420, plus 1, so 421.
        const std::int32_t dx2 = (*route)[i].x - (*route)[i - 1].x;
        const std::int32_t dy2 = (*route)[i].y - (*route)[i - 1].y;
        // Unsigned: two steps across the whole 16-bit range square past the signed range.
        const std::uint32_t length = FloorSqrt(static_cast<std::uint32_t>(dx2) * static_cast<std::uint32_t>(dx2) +
                                               static_cast<std::uint32_t>(dy2) * static_cast<std::uint32_t>(dy2));
        // Widened: a convoy without ships sails at 0x7FFFFFFF, whose 39-fold leaves 32 bits.
        t += static_cast<std::uint32_t>(
            std::int64_t{static_cast<std::int32_t>(length * 65536)} / (std::int64_t{speedNow} * 39) + 1);
    }
    arrivalTime = t;
}

// ---- The harbour step

void CKonvoi::TickInHarbour()
{
    // ArriveAt and SetCourse choose the state, this step carries it out. AUSLAUF and LANDE_AB end
    // in Depart, ZUHAFEN in EnterHarbour, LANDE_AN in EndLanding, unless the town turns out to be
    // open and the convoy changes over to ZUHAFEN.
    switch (state)
    {
    case WARTEND:
        // Morale climbs by 0x80 a tick and is capped at ClearedMorale; a convoy that already has
        // more keeps it.
        if (morale < ClearedMorale)
            morale = std::min(morale + 0x80, ClearedMorale);
        break;
    case AUSLAUF:
    case LANDE_AB:
        // A counter of 0 becomes 1 and the convoy departs in this same tick. It waits another tick
        // only if the count lands on 0.
        if (++stateCounter != 0)
            Depart();
        break;
    case ZUHAFEN:
        if (stateCounter > 0)
            --stateCounter;
        else
            EnterHarbour();
        break;
    case LANDE_AN:
        // A counter above 1 is not counted down. A player house's convoy lies here until its
        // reputation in the town is above 0 and it does not hunt the town's nation; a convoy
        // without a house goes straight on to the last steps of the landing.
        if (stateCounter > 1)
        {
            const CHaendler* trader = GetHaendler();
            const CStadt* stadt = GetStadt();
            if (trader == nullptr)
            {
                stateCounter = 1;
            }
            else if (!trader->IsPlayerHouse() ||
                     (trader->GetReputationInTown(town) > 0 && !(stadt && HuntsNation(hostility, stadt->nation))))
            {
                stateCounter = 1;
                SetState(ZUHAFEN);
            }
        }
        else if (stateCounter == 1)
        {
            stateCounter = 0;
        }
        else
        {
            EndLanding();
        }
        break;
    default:
        Unlink();
        break;
    }
}

void CKonvoi::Depart()
{
    // The old town is remembered because SetTown(255) below wipes it, and the convoy must be off
    // the harbour list before it is inserted elsewhere. The signal goes out when the convoy has
    // left the town's chain but still carries the town's number.
    Unlink();
    const std::uint8_t oldTown = town;
    flags &= ~KONVOI_FLAG_IN_TRANSFER;
    if (CStadt* stadt = World::GetStadt(oldTown))
    {
        LeaveTownChain(*stadt, index);
        if (kind == CONVOY_TREASURE && (flags & KONVOI_FLAG_OWNER_CLASS_8) == 0)
            World::UpdateKind7Mark(oldTown);
        else if (IsLocalPlayers())
            World::Signals().konvoiChanged.emit(oldTown, index);
        // The insertion starts from the town, at whose point the convoy was placed; without a town
        // it starts from the head of the sea list.
        InsertSorted(stadt);
    }
    else
    {
        InsertSorted(&g_SeaList);
    }
    SetState(AUF_SEE);
    SetTown(255);
    // The division comes before the weighting, so part hundreds are lost: 250 of a ware counts as
    // 2 times its weight, 99 as nothing.
    std::int32_t value = 0;
    for (std::size_t w = 0; w < std::size(CargoWeight); ++w)
        value += cargo[w] / 100 * CargoWeight[w];
    cargoValue = value;
}

void CKonvoi::EnterHarbour()
{
    SetState(WARTEND);
    const CHaendler* trader = GetHaendler();
    if (trader != nullptr && trader->IsPlayerHouse())
    {
        if (autoRoute)
        {
            // An automatic route whose order no longer exists is switched off here, and the convoy
            // stays in the harbour without a message.
            if (CAutoorder* order = GetAutoorder())
                order->Execute(index);
            else
                autoRoute = false;
        }
        else
        {
            PostMessage(MessageEnteredTown, owner, 0xFFFFFFFF, index, town);
        }
        ReleaseCaptives();
    }
    else
    {
        // These convoys leave the harbour list at once, so they get no resting ticks there; their
        // morale is therefore set to the full value in one go.
        HarbourStay();
        Unlink();
        morale = ClearedMorale;
    }
    enteredTown = true;
    NotifyWatchers(*this, EVENT_CONVOY_ENTER_TOWN, town, index);
    if ((flags & KONVOI_FLAG_NATION_NOTICE) != 0 && flagNation < World::NationCount)
    {
        // Clearing the flag afterwards makes the nation hear of the convoy once. The range check
        // above protects the lookup by flagNation.
        World::GetNation(flagNation)->GiveTraderShip(index, owner);
        flags &= ~KONVOI_FLAG_NATION_NOTICE;
    }
}

void CKonvoi::EndLanding()
{
    arrivalTime = 0;
    auto sailToSomeTown = [this](bool preferNear)
    {
        // The state is set before SetCourse so that the convoy leaves by LANDE_AB. If the picked
        // target is this very town, SetCourse turns it back to LANDE_AN and the landing step is
        // run again.
        SetState(LANDE_AB);
        SeaPoint target = WholePosition();
        PickRandomTownTarget(target, static_cast<std::uint8_t>(index), flagNation, preferNear);
        SetCourse(target.x, target.y);
    };
    switch (kind)
    {
    case CONVOY_PIRATE:
    case CONVOY_BUCCANEER:
        sailToSomeTown(false);
        break;
    case CONVOY_UNIQUE_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        HomePointPatrol();
        break;
    default:
        // A player house's convoy leaves the harbour list and stays in LANDUNG until it is given a
        // course; others pick a town and sail on.
        if (const CHaendler* trader = GetHaendler(); trader != nullptr && trader->IsPlayerHouse())
        {
            Unlink();
            SetState(LANDUNG);
            NotifyWatchers(*this, EVENT_CONVOY_ENTER_TOWN, town, index);
        }
        else
        {
            sailToSomeTown(true);
        }
        break;
    }
}

// ---- The end of a route

void CKonvoi::OnRouteEnd()
{
    // The match is on exact whole coordinates, which a course set by SetCourseToTown ends on.
    // Should two towns share a point, the higher index wins.
    const SeaPoint here = WholePosition();
    for (std::uint8_t t = World::GetTownCount(); t-- > 0;)
    {
        if (World::GetStadt(t)->WholePosition() == here)
        {
            ArriveAt(t);
            return;
        }
    }
    EndRouteAtSea();
}

void CKonvoi::ArriveAt(std::uint8_t found)
{
    // A player's convoy meets the town through its encounters at sea.
    if (kind == CONVOY_PLAYER)
        return;
    CStadt& stadt = *World::GetStadt(found);
    // The convoy joins the front of the town's chain before its case is known, so a branch that
    // turns it away has to take it out again.
    nextInTown = stadt.firstKonvoi;
    stadt.firstKonvoi = index;
    town = found;
    const std::uint32_t px = Unsigned(WholeX());
    const std::uint32_t py = Unsigned(WholeY());
    CHaendler* trader = GetHaendler();
    if (trader != nullptr && !trader->IsPlayerHouse())
    {
        ClearConvoyLists();
        state = ZUHAFEN;
        stateCounter = 1;
    }
    else if (trader != nullptr)
    {
        if (HuntsNation(hostility, stadt.nation) && (stadt.situation & SituationFounded) == 0)
        {
            // A hostile convoy does not stay in the town's chain, even when it goes on to land and
            // keeps the town's number. Depart may still call LeaveTownChain for it later, which
            // then changes nothing.
            LeaveTownChain(stadt, index);
            if (World::FindBattleFor(owner) != World::None16)
            {
                town = 255;
                return;
            }
            PostMessage(MessageHostileArrival, owner, px, py, 0xFFFF);
            ClearConvoyLists();
            state = LANDE_AN;
            // Any value above 1 would hold it: TickInHarbour does not count it down but sets it to
            // 1 once the town may be entered.
            stateCounter = 11;
            World::CreateTownLanding(index, found);
            if (IsLocalPlayers())
                GetNetGame().PostNotification(CanBoard() && (stadt.situation & SituationLanding) == 0
                                                  ? NotificationLandingPossible
                                                  : NotificationLandingRefused,
                                              index, found, 0);
        }
        else if (trader->GetReputationInTown(found) >= 0)
        {
            ClearConvoyLists();
            state = ZUHAFEN;
            stateCounter = 1;
        }
        else if (autoRoute)
        {
            if (CAutoorder* order = GetAutoorder())
                order->SelectNextStop(index, found);
        }
        else if (trader->IsLandingAt(found))
        {
            // The house is landing there already; the convoy waits off the town.
            return;
        }
        else
        {
            PostMessage(MessageUnwelcome, owner, px, py, index);
            ClearConvoyLists();
            state = LANDE_AN;
            stateCounter = 11;
            if (IsLocalPlayers())
                GetNetGame().PostNotification(NotificationUnwelcome, index, stadt.nation, 0);
        }
        if (IsLocalPlayers())
            World::Signals().konvoiChanged.emit(found, index);
    }
    else
    {
        switch (kind)
        {
        case CONVOY_AI_TRADER:
        case CONVOY_TRANSPORT:
            state = ZUHAFEN;
            stateCounter = 1;
            break;
        case CONVOY_PIRATE:
        case CONVOY_UNIQUE_PIRATE:
        case CONVOY_PLAYER_PIRATE:
            state = LANDE_AN;
            stateCounter = 1;
            break;
        case CONVOY_BUCCANEER:
        {
            // At war with the town's nation the buccaneer lands, otherwise he enters as a guest.
            // Without a nation of his own he also enters.
            const CNation* own = World::GetNation(flagNation);
            state = own != nullptr && own->IsAtWarWith(stadt.nation) ? LANDE_AN : ZUHAFEN;
            stateCounter = 1;
            break;
        }
        case CONVOY_TREASURE:
            state = ZUHAFEN;
            stateCounter = 1;
            stadt.SetSituationFlags(STADT_SITUATION_TREASURE_FLEET);
            break;
        case CONVOY_MISSION:
            if ((flags & KONVOI_FLAG_OWNER_CLASS_8) != 0)
            {
                LeaveTownChain(stadt, index);
                town = 255;
                return;
            }
            state = ZUHAFEN;
            stateCounter = 1;
            break;
        default:
            break;
        }
    }
    // The branches above set just the convoy's own fields; these two calls carry them over to the
    // ships. The harbour list then brings the ticks that finish the arrival.
    SetState(state);
    SetTown(town);
    InsertSorted(&g_HarbourList);
    NotifyWatchers(*this, EVENT_CONVOY_ROUTE_END, index, town);
}

void CKonvoi::EndRouteAtSea()
{
    const std::int16_t px = WholeX();
    const std::int16_t py = WholeY();
    const CHaendler* trader = GetHaendler();
    // Where a case deletes the convoy, that call must stay its last step, because the object may
    // not be used afterwards.
    switch (kind)
    {
    case CONVOY_PLAYER:
    case CONVOY_AI_TRADER:
        if (trader != nullptr && trader->IsPlayerHouse())
        {
            PostMessage(MessageRouteEnd, owner, Unsigned(px), Unsigned(py), index);
        }
        else if (trader != nullptr && GetNetGame().IsHost())
        {
            // The host decides where a computer house's convoy goes on; every machine then runs the command.
            CommandRecord record;
            record.Reset();
            record.type = CmdConvoySetCourse;
            record.a1 = index;
            // The convoy resumes its way to the town it was bound for, or heads for the house's
            // start town if it has no valid one.
            record.a2 = toTown < World::GetTownCount() ? toTown : trader->startTown;
            record.a3 = Unsigned(px);
            record.a4 = Unsigned(py);
            IssueCommand(record);
        }
        break;
    case CONVOY_PIRATE:
        PiratePatrol();
        break;
    case CONVOY_BUCCANEER:
        if (trader != nullptr)
        {
            // A computer house's buccaneer turns trader again and sails to the start town; a
            // player's stays where it is.
            if (!trader->IsPlayerHouse())
            {
                kind = CONVOY_AI_TRADER;
                SetCourseToTown(trader->startTown);
            }
        }
        else if ((flags & KONVOI_FLAG_STARTED_TO_EDGE) != 0)
        {
            if (px > 9688 && py < 40)
                World::DeleteKonvoi(index);
            else
                SetCourse(MapExit.x, MapExit.y);
        }
        else
        {
            BuccaneerPatrol();
        }
        break;
    case CONVOY_UNIQUE_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        HomePointPatrol();
        break;
    case CONVOY_TRANSPORT:
        // The cargo must be booked before the deletion, since it is looked up by the convoy's
        // index. The mask keeps the nation within 0 to 3.
        if (CNation* nation = World::GetNation(flagNation & 3))
            nation->BookTransportCargo(index);
        World::DeleteKonvoi(index);
        break;
    case CONVOY_TREASURE:
        World::DeleteKonvoi(index);
        break;
    case CONVOY_MISSION:
        // A route or an order still open means the mission goes on, so the convoy is neither
        // deleted nor sent to the exit.
        if (route != nullptr || order.kind != 0)
            break;
        if (px > 9723 || (px >= 5160 && py < 5))
            World::DeleteKonvoi(index);
        else
            SetCourse(MapExit.x, MapExit.y);
        break;
    default:
        World::DeleteKonvoi(index);
        break;
    }
}

// ---- Storms

void CKonvoi::HitByStorm(std::uint16_t stormIndex, std::uint32_t damage)
{
    NotifyWatchers(*this, EVENT_CONVOY_HITSTORM, index);
    const GameTime now = World::GetGameTime();
    if (kind != CONVOY_PLAYER)
    {
        // A storm pushes a convoy once and then leaves it a while.
        if (lastStormHit + 64 < now)
            AvoidStorm(stormIndex);
        // Renewed at every hit, pushed or not, so the pause runs from the last hit. After hits at
        // 100, 150 and 210 there is still no second push; it takes more than 64 units without a
        // hit.
        lastStormHit = now;
        return;
    }
    if ((flags & KONVOI_FLAG_SHIPWRECKED) != 0)
        return;
    const CHaendler* trader = GetHaendler();
    const bool keepWrecks = trader != nullptr && trader->IsPlayerHouse();
    bool sank = false;
    std::int64_t hulls = 0;
    std::int64_t maxima = 0;
    const std::uint16_t size = World::GetSchiffTableSize();
    std::uint32_t guard = 0;
    for (std::uint16_t ship = firstShip; ship < size && guard++ < size;)
    {
        CSchiff& s = *World::GetSchiff(ship);
        // Read before the ship can be unlinked, as the walk would otherwise lose the rest of the
        // chain.
        const std::uint16_t next = s.next;
        s.hull -= static_cast<std::int32_t>(damage);
        if (s.hull > 0)
        {
            hulls += s.hull >> 16;
            maxima += s.maxHull >> 16;
        }
        else
        {
            // Sunk: out of the convoy, and out of the world unless a player keeps the wreck in his books.
            UnlinkShip(ship);
            s.convoy = 0xFFFF;
            if (!keepWrecks)
                World::DetachSchiff(ship);
            sank = true;
        }
        ship = next;
    }
    // Without a loss only the condition changes: whole hull points in percent of the maximum, so
    // 140 of 200 gives 70. A total maximum of 4 or less counts as 0, which also keeps the division
    // from meeting zero.
    if (sank)
        RecalcCapacity();
    else
        condition = maxima > 4 ? static_cast<std::uint8_t>(std::min<std::int64_t>(hulls * 100 / maxima, 255)) : 0;
}

// ---- Queries and small settings

CAutoorder* CKonvoi::GetAutoorder() const
{
    return World::GetAutoorder(autoorder);
}

std::uint16_t CKonvoi::TakeAutoRouteDays()
{
    // A day is 512 units of game time. The start is reset to now, so a part day is dropped: after
    // 1300 units the answer is 2 and the other 276 are not carried over. A start in the future
    // gives 0.
    const GameTime now = World::GetGameTime();
    const std::uint16_t days =
        autoRouteStart > now ? 0 : static_cast<std::uint16_t>(((now - autoRouteStart) >> 9) & 0x7FFF);
    autoRouteStart = now;
    return days;
}

void CKonvoi::PlaceAtPosition(SeaObject* list)
{
    SetState(AUF_SEE);
    SetTown(255);
    // The caller must have set the position already, since the insertion is sorted.
    InsertSorted(list);
    if ((kind == CONVOY_PIRATE || kind == CONVOY_UNIQUE_PIRATE) && condition < 85)
        SeekRepair();
}

void CKonvoi::MoveTo(std::int16_t px, std::int16_t py)
{
    if (kind != CONVOY_PLAYER || state != AUF_SEE)
        return;
    // Off the list before the position changes and back on it afterwards, so the sorted order
    // holds. The route is worked out last, from the new place.
    Unlink();
    x = FixedPoint16::FromInt(std::clamp<std::int16_t>(px, 0, SeaMapWidth - 1));
    y = FixedPoint16::FromInt(std::clamp<std::int16_t>(py, 0, SeaMapHeight - 1));
    InsertSorted(&g_SeaList);
    RecomputeRoute(false);
}

void CKonvoi::PutIntoTown(std::uint8_t townIndex)
{
    CStadt* stadt = World::GetStadt(townIndex);
    if (kind != CONVOY_PLAYER || state != AUF_SEE || stadt == nullptr)
        return;
    Unlink();
    SetTown(townIndex);
    SetState(WARTEND);
    nextInTown = stadt->firstKonvoi;
    stadt->firstKonvoi = index;
    std::uint16_t ax = 0;
    std::uint16_t ay = 0;
    // Without a known approach the convoy is put at 0, 0. SetCourse places it on the town's point
    // again when it leaves.
    if (!GetNetGame().GetTownApproach(townIndex, ax, ay))
        ax = ay = 0;
    x = FixedPoint16::FromInt(ax);
    y = FixedPoint16::FromInt(ay);
    RecomputeRoute(false);
    ClearConvoyLists();
    // A convoy in harbour state is on the harbour list: only there does its crew rest.
    InsertSorted(&g_HarbourList);
}

std::int32_t CKonvoi::DistanceSquaredTo(std::uint16_t konvoi) const
{
    const CKonvoi* other = World::GetLiveKonvoi(konvoi);
    // A large fixed value stands for out of reach, so callers looking for the nearest convoy pass
    // over one that is gone or not at sea.
    if (other == nullptr || state != AUF_SEE || other->state != AUF_SEE)
        return 0x3FFFFFFF;
    const std::int32_t dx2 = other->WholeX() - WholeX();
    const std::int32_t dy2 = other->WholeY() - WholeY();
    return dx2 * dx2 + dy2 * dy2;
}

bool CKonvoi::IsApproaching(const SeaObject& object) const
{
    // An object without a route counts as approaching.
    if (object.route == nullptr)
        return true;
    // Gives sixteen times the object's step in whole map units, rounded towards zero: a step of
    // 1/8 (0x2000) looks 2 units ahead, one of -1/8 looks -2. A step below a sixteenth gives 0 on
    // both axes alike, and as the comparison is strict, such an object is not approaching.
    auto step = [](FixedPoint16 d) { return (d.Raw() + (d.Raw() < 0 ? 4095 : 0)) >> 12; };
    auto distance = [this](std::int32_t px, std::int32_t py)
    { return (px - WholeX()) * (px - WholeX()) + (py - WholeY()) * (py - WholeY()); };
    return distance(object.WholeX() + step(object.dx), object.WholeY() + step(object.dy)) <
           distance(object.WholeX(), object.WholeY());
}

void CKonvoi::ResetDepartureTime()
{
    // A player's convoy may act at once, the two pirate kinds after a day (512), the rest after
    // half a day.
    const GameTime now = World::GetGameTime();
    if (kind == CONVOY_PLAYER)
        nextActionTime = 0;
    else if (kind == CONVOY_PIRATE || kind == CONVOY_UNIQUE_PIRATE)
        nextActionTime = now + 512;
    else
        nextActionTime = now + 256;
}

bool CKonvoi::IsReadyToAct() const
{
    return nextActionTime < World::GetGameTime() && CanBeEngaged();
}

bool CKonvoi::CanBeEngaged() const
{
    // The immunity must have run out, not merely end now. Computer traders can be engaged only
    // while the option flag is set.
    return battleImmuneUntil < World::GetGameTime() && state == AUF_SEE && (flags & KONVOI_FLAG_SHIPWRECKED) == 0 &&
           (kind != CONVOY_AI_TRADER || GetOptionFlag() != 0);
}

void CKonvoi::SetBattleImmunity()
{
    battleImmuneUntil = kind == CONVOY_PLAYER ? 0 : World::GetGameTime() + 256;
}

// ---- Scheduled work

void CKonvoi::ScheduleActivation(std::uint32_t delay, std::uint8_t argument)
{
    CEreignisListe& queue = CEreignisListe::Get();
    const std::uint16_t event = queue.AddGetIndex(World::GetGameTime() + delay);
    CEreignis* entry = queue.GetEntry(event);
    // A full queue schedules nothing.
    if (entry == nullptr)
        return;
    // GetRepairEndTime reads this layout back: the convoy's index at 0, the argument at 2, where a
    // value other than 0 marks the end of a repair.
    entry->type = EREIGNIS_AKTIVIERE_KONVOI;
    entry->SetU16(0, index);
    entry->SetU8(2, argument);
    if (kind == CONVOY_BUCCANEER || kind == CONVOY_TRANSPORT || kind == CONVOY_MISSION)
        pendingEvent = event;
}

bool CKonvoi::AttachControlEvent(std::uint16_t event, std::uint8_t newHostility)
{
    CEreignisListe& queue = CEreignisListe::Get();
    const CEreignis* control = queue.GetEntry(event);
    if (kind != CONVOY_PLAYER_PIRATE || control == nullptr || control->type != EREIGNIS_CONTROLPIRATE)
        return false;
    // The convoy holds one pending event. A different one that is still in use blocks the new one,
    // while an entry of type EREIGNIS_NONE counts as free; attaching the same event again just
    // updates the hostility.
    const CEreignis* pending = queue.GetEntry(pendingEvent);
    if (pendingEvent != event && pending != nullptr && pending->type != EREIGNIS_NONE)
        return false;
    pendingEvent = event;
    hostility = newHostility;
    return true;
}

GameTime CKonvoi::GetRepairEndTime() const
{
    if (state != REPAIRS)
        return 0;
    const CEreignisListe& queue = CEreignisListe::Get();
    const std::uint16_t self = index;
    // StartRepair books a repair in one of two ways. A player house's event carries the end time
    // in its data, the index at 4; for the others the end is the due time of the activation
    // itself. Zero means no repair was found.
    const std::uint16_t repair =
        queue.Find(EREIGNIS_REPARIEREKONVOI, [self](const CEreignis& e) { return e.GetU16(4) == self; });
    if (repair != CEreignisListe::None)
        return queue.GetEntry(repair)->GetU32(0);
    const std::uint16_t wake =
        queue.Find(EREIGNIS_AKTIVIERE_KONVOI, [self](const CEreignis& e) { return e.GetU16(0) == self; });
    if (wake != CEreignisListe::None && queue.GetEntry(wake)->GetU8(2) != 0)
        return queue.GetEntry(wake)->due;
    return 0;
}

void CKonvoi::StartRepair(std::uint32_t days)
{
    if (GetStadt() == nullptr)
        return;
    if (kind == CONVOY_PLAYER)
    {
        for (CSchiff* s : GetShips())
            s->hull = s->maxHull;
        RecalcCapacity();
        return;
    }
    SetState(REPAIRS);
    Unlink();
    const GameTime now = World::GetGameTime();
    const CHaendler* trader = GetHaendler();
    if (trader != nullptr && trader->IsPlayerHouse())
    {
        // The event first falls due after a quarter of a day and carries the end time and the
        // number of quarters with it. Three days give a due time of now + 128, an end of now +
        // 1536 and a count of 12.
        if (CEreignis* repair = CEreignisListe::Get().Add(now + 128))
        {
            repair->type = EREIGNIS_REPARIEREKONVOI;
            repair->SetU32(0, now + days * 512);
            repair->SetU16(4, index);
            repair->SetU16(6, static_cast<std::uint16_t>(days * 4));
        }
        NotifyTownSignal(town);
    }
    else
    {
        ScheduleActivation(days * 512, 1);
    }
}

void CKonvoi::FinishRepair(bool restore)
{
    for (CSchiff* s : GetShips())
    {
        if (restore)
            s->hull = s->maxHull;
    }
    SetState(WARTEND);
}

// ---- Decisions of their own Parts

void CKonvoi::ClearConvoyLists()
{
    sightedConvoys.clear();
    contactConvoys.clear();
    ignoredConvoys.clear();
}

void CKonvoi::TakeCaptive(std::uint16_t captainIndex)
{
    CCaptain* captive = World::GetLiveCaptain(captainIndex);
    if (captive == nullptr)
        return;
    CKonvoi* pirate = World::GetLiveKonvoi(captive->GetConvoy());
    // The captain must still command a buccaneer convoy other than this one; a stale link from
    // either side ends the attempt before anything has changed.
    if (pirate == nullptr || pirate == this || pirate->captain != captainIndex || pirate->kind != CONVOY_BUCCANEER ||
        (pirate->flags & KONVOI_FLAG_OWNER_CLASS_8) != 0)
        return;
    // The remembered nation below 4 is what marks him as a captive rather than a commander.
    captive->nation = pirate->flagNation;
    pirate->captain = 0xFFFF;
    captive->place = CCaptain::Nowhere;
    captive->SetConvoy(index);
    // Captives form a chain through CCaptain::next, the newest first, which ReleaseCaptives walks.
    captive->next = firstCaptive;
    firstCaptive = captainIndex;
    // He is held for 30 to 49 days, as the remainder runs from 0 to 19. The date only makes him
    // due; he goes free when a player house's convoy next enters a harbour.
    captive->date = World::GetGameTime() + (SimRandom::GetWorld().Next() % 20 + 30) * 512;
    if (World::GetHaendler(owner) == nullptr)
        return;
    CNachricht message;
    message.type = MessageCaptiveTaken;
    message.SetConvoySender(index);
    message.parameters[0] = captive->nation;
    message.parameters[1] = captive->firstName;
    message.parameters[2] = captive->familyName;
    CNachrichtenListe::Get().Add(owner, message);
}

void CKonvoi::ReleaseCaptives()
{
    const GameTime now = World::GetGameTime();
    const std::uint16_t size = World::GetCaptainTableSize();
    // The due captives are gathered first, because releasing one while walking could break the
    // chain being followed. The step count bounds the walk.
    std::vector<std::uint16_t> due;
    std::uint32_t steps = 0;
    for (std::uint16_t c = firstCaptive; c < size && steps++ <= size; c = World::GetCaptain(c)->next)
    {
        if (World::GetCaptain(c)->date <= now)
            due.push_back(c);
    }
    for (std::uint16_t c : due)
    {
        // The message goes out before the release, while the captain's names can still be read.
        // Without an owning house he is released silently.
        if (World::GetHaendler(owner) != nullptr)
            TellOfRelease(*this, *World::GetCaptain(c));
        World::ReleaseCaptain(c);
    }
}
