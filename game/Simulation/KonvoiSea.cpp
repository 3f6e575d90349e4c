// What a convoy decides at sea: whom it follows, hunts, meets or passes by, the orders of the mission programs,
// the patrols of the ownerless hunters, the voyage to a pirate island for repair and the fighting strength by
// which a fight is judged.
#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Nation.h"
#include "PirateIsland.h"
#include "Schiff.h"
#include "Stadt.h"
#include "Verstecke.h"
#include "World.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <utility>

namespace
{
// Convoys with nothing left to do leave the map at this point, while 90000 is the square of a
// sight range of 300, so distances are compared without taking a root.
constexpr std::int16_t MapExitX = 9726;
constexpr std::int16_t MapExitY = 2;
constexpr std::int32_t SightSquared = 90000;
constexpr std::uint8_t PlayerFlagNation = 5;

// The order's data is laid out per kind. Follow holds the convoy at 0. Patrol holds centre and
// radius at 0, 2 and 4, then the target convoy at 6, owner at 8, nation at 9 and the last valid
// time at 12. Sail-to holds the destination at 0 and 2, the target at 4, owner at 6, nation at 7
// and the time at 8.
enum : std::uint8_t
{
    OrderNone = 0,
    OrderFollow = 1,
    OrderPatrol = 2,
    OrderSailTo = 3
};

// The 32-bit sum holds as long as neither coordinate differs by more than 32767.
std::int32_t SeaSquaredDistance(const SeaObject& a, const SeaObject& b)
{
    const std::int32_t dx = b.WholeX() - a.WholeX();
    const std::int32_t dy = b.WholeY() - a.WholeY();
    return dx * dx + dy * dy;
}

bool Contains(const std::list<std::uint16_t>& list, std::uint16_t konvoi)
{
    return std::find(list.begin(), list.end(), konvoi) != list.end();
}

// Each bit of the mask stands for one nation: 0x0F hunts nations 0 to 3, and flag 5 needs the bit
// 0x20. The bound rejects 255 and other numbers beyond the byte's eight bits.
bool SeaHuntsNation(std::uint8_t hostility, std::uint8_t nation)
{
    return nation < 8 && ((hostility >> nation) & 1) != 0;
}

// Calls visit for every sea object within 300 in x of the centre, walking its list backward and then forward.
template <class Visit> void WalkNear(const SeaObject& centre, Visit visit)
{
    // Stopping at the first object out of range relies on the list being sorted by x. The next
    // link is read after the visit, so a visitor must not unlink the object it is given. The range
    // in y is left to the visitor, and the centre itself is not visited.
    for (SeaObject* o = centre.prevInList; o != nullptr && o->WholeX() >= centre.WholeX() - 300; o = o->prevInList)
        visit(*o);
    for (SeaObject* o = centre.nextInList; o != nullptr && o->WholeX() <= centre.WholeX() + 300; o = o->nextInList)
        visit(*o);
}

// For the rare part of a walk's visit: kept out of the walk, whose loop then holds its registers.
template <class F, class... Args> [[gnu::noinline]] void CallOutOfLine(F& f, Args&&... args)
{
    f(std::forward<Args>(args)...);
}

// A computer house counts as rank 9 for the hunters' rank limits.
std::uint8_t PreyRank(const CHaendler& owner)
{
    return owner.IsPlayerHouse() ? owner.GetRank() : 9;
}
} // namespace

// ---- The decision step

void CKonvoi::TickAtSea()
{
    // While this counts down, UpdateEncounters puts ordinary newcomers on the ignored list instead
    // of the sighted one.
    if (encounterDelay > 0)
        --encounterDelay;
    // Most steps at sea are of a convoy under way without order or quarry, whose kind has nothing to decide then:
    // a trader, a transport or a treasure fleet, or a hunter off its turn or without hostility. They end here,
    // without the registers and the questions of the whole decision.
    // 65535 is beyond the convoy table, which a 16-bit index cannot outgrow: none to ask the table for.
    if (route != nullptr && order.kind == OrderNone &&
        (followTarget == 0xFFFF || World::GetLiveKonvoi(followTarget) == nullptr) &&
        World::GetSchiff(firstShip) != nullptr)
    {
        // These early exits must agree with the branches for a convoy under way in DecideAtSea. If
        // a kind is given something to do there while it has a route, it must also be let through
        // here.
        switch (kind)
        {
        case CONVOY_AI_TRADER:
        case CONVOY_TRANSPORT:
        case CONVOY_TREASURE:
            return;
        case CONVOY_BUCCANEER:
            if (hostility == 0)
                return;
            break;
        case CONVOY_PIRATE:
        case CONVOY_UNIQUE_PIRATE:
        case CONVOY_PLAYER_PIRATE:
            // Hunters are spread over eight turns by their index: convoy 13 has 13 & 7 = 5 and
            // hunts at time 21, since 21 & 7 is 5 too.
            if (hostility == 0 || (index & 7) != (World::GetGameTime() & 7))
                return;
            break;
        default:
            break;
        }
    }
    DecideAtSea();
}

void CKonvoi::DecideAtSea()
{
    // Without an order there is none to lapse.
    if (order.kind != OrderNone && !IsOrderValid())
    {
        RecomputeRoute(true);
        SetFollowTarget(0xFFFF);
    }

    // A convoy without ships reports itself by an event and decides nothing more. One that is not
    // a player's is also taken off the sea list, and this comes before its position changes
    // because WalkNear depends on the order by x.
    if (World::GetSchiff(firstShip) == nullptr)
    {
        if (CEreignis* e = CEreignisListe::Get().Add(World::GetGameTime()))
        {
            e->type = EREIGNIS_EMPTY_CONVOY;
            e->SetU16(0, index);
        }
        if (kind != CONVOY_PLAYER)
        {
            Unlink();
            x = FixedPoint16::FromInt(dx.Raw() <= 0 ? 1000 : -1000);
            y = FixedPoint16::FromInt(dy.Raw() <= 0 ? 1000 : -1000);
        }
        return;
    }

    // Most convoys follow none: they ask the table once.
    if (World::GetLiveKonvoi(followTarget) != nullptr)
    {
        // A convoy that is not ready to act keeps its quarry and leaves through the second check
        // below, without any decision of its own.
        if (IsReadyToAct())
        {
            CKonvoi& target = *World::GetKonvoi(followTarget);
            const std::int32_t d = DistanceSquaredTo(followTarget);
            // The limit of 90601 is 301 squared, just beyond the sight range of 300 at which prey
            // is picked, so a quarry at the very edge is not dropped at once. A negative distance
            // also ends the chase.
            if (d >= 0 && d <= 90601 && (flags & KONVOI_FLAG_SHIPWRECKED) == 0)
            {
                // Within 50 the chase ends either way: in a battle if the target is ready and
                // tracks this convoy, otherwise by letting it go. A player's convoy that has put
                // the hunter on its ignored list is thus not attacked.
                if (d <= 2500)
                {
                    if (target.IsReadyToAct() && target.IsTracked(index))
                        World::CreateSeaBattle(index, followTarget, 0xFFFF);
                    else
                        SetFollowTarget(0xFFFF);
                }
                else if (IsInOrderArea())
                {
                    SetInterceptRoute(target);
                }
                else
                {
                    // Missions alone get here, as IsInOrderArea is true for other kinds. The
                    // quarry must be cleared before ResumeOrder, which does nothing for a follow
                    // order while a quarry is still set.
                    SetFollowTarget(0xFFFF);
                    RecomputeRoute(true);
                    ResetDepartureTime();
                    ResumeOrder();
                }
            }
            else
            {
                SetFollowTarget(0xFFFF);
                RecomputeRoute(true);
                if (kind == CONVOY_MISSION)
                    ResetDepartureTime();
                ResumeOrder();
            }
        }
        // The quarry is looked up again because the steps above may have dropped it. If it is
        // gone, the convoy makes its kind's own decision in the same step.
        if (World::GetLiveKonvoi(followTarget) != nullptr)
            return;
    }

    // The route is read after the chase has been settled, so a route set by ResumeOrder already
    // counts as being under way.
    const bool onTheMove = route != nullptr;
    const GameTime now = World::GetGameTime();
    const bool huntTurn = (index & 7) == (now & 7);
    switch (kind)
    {
    case CONVOY_PLAYER:
    {
        UpdateEncounters();
        const std::uint16_t met = ChooseEncounter();
        // ChooseEncounter answers with a convoy, with 0x8000 plus a town, or with 0xFFFF for
        // nothing. 0x800C gives town 12, while 0xFFFF masks to 32767, which is above any count
        // that fits the 8-bit town number.
        if (World::GetLiveKonvoi(met) != nullptr)
            World::CreateSeaBattle(index, met, 0xFFFF);
        else if ((met & 0x7FFF) < World::GetTownCount())
            World::CreateSeaBattle(index, 0xFFFF, met & 0x7FFF);
        break;
    }
    case CONVOY_AI_TRADER:
        if (onTheMove)
            break;
        // A player house's trader stays where it is once its route ends, while other traders are
        // sent on to their town, or to the map exit if the town is not valid.
        if (const CHaendler* h = GetHaendler(); h != nullptr && h->IsPlayerHouse())
            break;
        if (World::GetStadt(toTown) != nullptr)
            SetCourseToTown(toTown);
        else
            SetCourse(MapExitX, MapExitY);
        break;
    case CONVOY_PIRATE:
        if (!onTheMove)
            PiratePatrol();
        else if (hostility != 0 && huntTurn)
            SeekPrey(1);
        break;
    case CONVOY_BUCCANEER:
        if (!onTheMove)
        {
            if ((flags & KONVOI_FLAG_TO_MAP_EDGE) == 0)
                BuccaneerPatrol();
            else
            {
                SetCourse(MapExitX, MapExitY);
                // With its hostility cleared the buccaneer no longer hunts on its way out, and
                // TickAtSea ends its later steps early.
                hostility = 0;
                flags |= KONVOI_FLAG_STARTED_TO_EDGE;
            }
        }
        else if (hostility != 0)
        {
            // Buccaneers look for prey on each step, not just on every eighth as the pirates do.
            SeekPrey(2);
        }
        break;
    case CONVOY_UNIQUE_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        if (!onTheMove)
            HomePointPatrol();
        else if (hostility != 0 && huntTurn)
            SeekPrey(kind == CONVOY_UNIQUE_PIRATE ? 2 : 0);
        break;
    case CONVOY_TRANSPORT:
    case CONVOY_TREASURE:
        if (!onTheMove)
            SetCourse(MapExitX, MapExitY);
        break;
    case CONVOY_MISSION:
        HuntOrderTarget();
        // Under a valid order a mission without a route stays and waits. It heads for the exit
        // once the order is gone too.
        if (route == nullptr && order.kind == OrderNone)
            SetCourse(MapExitX, MapExitY);
        break;
    default:
        break;
    }
}

// ---- Orders

void CKonvoi::SetOrder(const CKonvoiAuftrag& newOrder)
{
    // The order may be the convoy's own, which the steps below change.
    const CKonvoiAuftrag given = newOrder;
    // An order that cannot be taken up leaves the previous one in force: a patrol whose time has
    // passed, a voyage whose course cannot be set, or an unknown kind.
    switch (given.kind)
    {
    case OrderNone:
        order.Reset();
        break;
    case OrderFollow:
        order.Assign(given);
        SetFollowTarget(given.GetU16(0));
        break;
    case OrderPatrol:
        if (World::GetGameTime() > given.GetU32(12))
            break;
        // Coordinates are stored as unsigned 16-bit values and cast back, so that -5, stored as
        // 65531, becomes -5 again.
        SetPatrolCircle(static_cast<std::int16_t>(given.GetU16(0)), static_cast<std::int16_t>(given.GetU16(2)),
                        static_cast<std::int16_t>(given.GetU16(4)));
        repeatRoute = true;
        order.Assign(given);
        break;
    case OrderSailTo:
        if (SetCourse(static_cast<std::int16_t>(given.GetU16(0)), static_cast<std::int16_t>(given.GetU16(2))))
            order.Assign(given);
        break;
    default:
        break;
    }
}

// This is more than a question, since a lapsed order is reset here. A follow order is judged by
// the current quarry and not by the convoy named in the order, so dropping the quarry ends it
// unless ResumeOrder has turned it into a patrol first. The last valid time itself still counts as
// in time.
bool CKonvoi::IsOrderValid()
{
    const GameTime now = World::GetGameTime();
    const bool gone = (order.kind == OrderFollow && World::GetLiveKonvoi(followTarget) == nullptr) ||
                      (order.kind == OrderPatrol && now > order.GetU32(12)) ||
                      (order.kind == OrderSailTo && now > order.GetU32(8));
    if (gone)
        order.Reset();
    return !gone;
}

// Takes the order up again after a broken chase. Patrols and voyages are simply given anew; a
// follow order becomes a short patrol around the place where the quarry was lost.
void CKonvoi::ResumeOrder()
{
    if (order.kind != OrderFollow)
    {
        SetOrder(order);
        return;
    }
    if (followTarget != 0xFFFF)
        return;
    const std::uint16_t followed = order.GetU16(0);
    const CKonvoi* other = World::GetLiveKonvoi(followed);
    const std::uint64_t otherStrength = other != nullptr ? other->GetFightingStrength() : 0;
    // The pursuit is given up when the convoy has less than five quarters of the other's strength.
    // With 100 against 80 it goes on, as 400 is not below 400; against 81 it stops, as 400 is
    // below 405. The 64-bit factors keep the products from overflowing.
    if (4ull * GetFightingStrength() < 5ull * otherStrength)
    {
        order.Reset();
        return;
    }
    // The lost convoy becomes the patrol's target, so HuntOrderTarget can pick it up again if it
    // comes into sight during the next 512 units of game time.
    CKonvoiAuftrag patrol;
    patrol.kind = OrderPatrol;
    patrol.SetU16(0, static_cast<std::uint16_t>(WholeX()));
    patrol.SetU16(2, static_cast<std::uint16_t>(WholeY()));
    patrol.SetU16(4, 75);
    patrol.SetU16(6, followed);
    patrol.SetU32(12, World::GetGameTime() + 512);
    order.Assign(patrol);
    SetPatrolCircle(WholeX(), WholeY(), 75);
    repeatRoute = true;
}

// Tells whether a mission may go on chasing or has strayed too far from its task. For a follow
// order the field at 0 is a convoy number and not a coordinate, but the distance then goes unused.
bool CKonvoi::IsInOrderArea() const
{
    if (kind != CONVOY_MISSION)
        return true;
    const std::int32_t ox = static_cast<std::int16_t>(order.GetU16(0));
    const std::int32_t oy = static_cast<std::int16_t>(order.GetU16(2));
    const std::int64_t d = static_cast<std::int64_t>(WholeX() - ox) * (WholeX() - ox) +
                           static_cast<std::int64_t>(WholeY() - oy) * (WholeY() - oy);
    if (order.kind == OrderPatrol)
    {
        // A patrol may chase up to twice its radius from the centre: a radius of 75 allows 4 * 75
        // * 75 = 22500, which is a distance of 150.
        const std::int64_t r = static_cast<std::int16_t>(order.GetU16(4));
        return d <= 4 * r * r;
    }
    if (order.kind == OrderSailTo)
        return d <= SightSquared;
    return true;
}

// For patrols and voyages any one match of convoy, nation or owner is enough. HuntOrderTarget is
// stricter: there a live target convoy sets both filters aside, and a known owner sets the nation
// aside.
bool CKonvoi::IsOrderTarget(std::uint16_t konvoi) const
{
    const CKonvoi* c = World::GetLiveKonvoi(konvoi);
    if (c == nullptr)
        return false;
    // 255 names no owner and no nation, not every convoy without one.
    auto aims = [c, konvoi](std::uint16_t target, std::uint8_t targetOwner, std::uint8_t targetNation)
    {
        return konvoi == target || (targetNation != 255 && c->flagNation == targetNation) ||
               (targetOwner != 255 && c->owner == targetOwner);
    };
    switch (order.kind)
    {
    case OrderFollow:
        return konvoi == order.GetU16(0);
    case OrderPatrol:
        return aims(order.GetU16(6), order.GetU8(8), order.GetU8(9));
    case OrderSailTo:
        return aims(order.GetU16(4), order.GetU8(6), order.GetU8(7));
    default:
        return false;
    }
}

// ---- Encounter lists of a trader's convoy

bool CKonvoi::IsTracked(std::uint16_t konvoi) const
{
    // Player convoys alone are bound by their encounter lists, so other kinds count as tracking
    // every live convoy. Hunters ask this of their prey, which means they can pursue a player's
    // convoy only while it has them on its sighted or contact list.
    if (World::GetLiveKonvoi(konvoi) == nullptr)
        return false;
    if (kind != CONVOY_PLAYER)
        return true;
    return Contains(sightedConvoys, konvoi) || Contains(contactConvoys, konvoi);
}

bool CKonvoi::IsInGroup(std::uint16_t konvoi) const
{
    if (World::GetLiveKonvoi(konvoi) == nullptr)
        return false;
    // A convoy always belongs to its own group, even though it is not on its own contact list.
    if (konvoi == index || kind != CONVOY_PLAYER)
        return true;
    return Contains(contactConvoys, konvoi);
}

bool CKonvoi::IsIgnored(std::uint16_t konvoi) const
{
    if (World::GetLiveKonvoi(konvoi) == nullptr || kind != CONVOY_PLAYER)
        return false;
    return Contains(ignoredConvoys, konvoi);
}

// The convoy is taken off both tracking lists, so hunters' checks with IsTracked fail from then
// on. It stays ignored until it leaves the range in UpdateEncounters, and the check before adding
// prevents duplicates.
void CKonvoi::LetPass(std::uint16_t konvoi)
{
    if (kind != CONVOY_PLAYER || konvoi == index || World::GetLiveKonvoi(konvoi) == nullptr)
        return;
    sightedConvoys.remove(konvoi);
    contactConvoys.remove(konvoi);
    if (!IsIgnored(konvoi))
        ignoredConvoys.push_back(konvoi);
}

// First brings the three lists up to date, then sorts each untracked neighbour into the sighted or
// the ignored list. Cleaning up first frees places for newcomers, and lets a convoy that had left
// and come back be judged afresh.
void CKonvoi::UpdateEncounters()
{
    if (kind != CONVOY_PLAYER)
        return;
    // A convoy in range and at sea; a deleted one, one in a harbour or one beyond 300 leaves the list.
    auto inRange = [this](std::uint16_t k, std::int32_t& d) -> CKonvoi*
    {
        CKonvoi* c = World::GetLiveKonvoi(k);
        if (c == nullptr || c->kind == 255)
            return nullptr;
        d = SeaSquaredDistance(*this, *c);
        return d < 90001 && World::GetStadt(c->town) == nullptr ? c : nullptr;
    };
    for (auto it = sightedConvoys.begin(); it != sightedConvoys.end();)
    {
        std::int32_t d = 0;
        CKonvoi* c = inRange(*it, d);
        if (c == nullptr)
        {
            it = sightedConvoys.erase(it);
            continue;
        }
        c->MarkVisible();
        // Within 150 a sighting becomes a contact. The number must be copied before the erase,
        // which destroys the element.
        if (d < 22500)
        {
            contactConvoys.push_back(*it);
            it = sightedConvoys.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // A contact is kept up to 300 and does not fall back to a mere sighting when it moves beyond
    // 150 again.
    for (auto it = contactConvoys.begin(); it != contactConvoys.end();)
    {
        std::int32_t d = 0;
        if (CKonvoi* c = inRange(*it, d))
        {
            c->MarkVisible();
            ++it;
        }
        else
        {
            it = contactConvoys.erase(it);
        }
    }
    for (auto it = ignoredConvoys.begin(); it != ignoredConvoys.end();)
    {
        std::int32_t d = 0;
        it = inRange(*it, d) != nullptr ? std::next(it) : ignoredConvoys.erase(it);
    }

    // During the delay the limit is 0, so ordinary convoys met then are ignored, and remain so
    // after the delay until they have left the range.
    const std::size_t limit = encounterDelay > 0 ? 0 : 3;
    WalkNear(*this,
             [this, limit](SeaObject& o)
             {
                 const std::int32_t dy = o.WholeY() - WholeY();
                 if (dy < -300 || dy > 300 || !o.IsGameConvoy())
                     return;
                 const std::int32_t d = SeaSquaredDistance(*this, o);
                 CKonvoi& c = static_cast<CKonvoi&>(o);
                 if (d >= SightSquared || IsTracked(c.index) || IsIgnored(c.index))
                     return;
                 // These convoys are sighted regardless of the limit, the delay and the distance
                 // at which they first appear.
                 if (c.kind == CONVOY_MISSION || c.kind == CONVOY_TREASURE || c.kind == CONVOY_BUCCANEER ||
                     (c.flags & (KONVOI_FLAG_TO_MAP_EDGE | KONVOI_FLAG_MISSION_MADE)) != 0)
                 {
                     sightedConvoys.push_back(c.index);
                     c.MarkVisible();
                     return;
                 }
                 // An ordinary convoy has to come in from the edge of sight to be noticed. At 290
                 // the square is 84100 and it may be sighted; at 280 it is 78400 and it is
                 // ignored, as when a convoy first appears close by.
                 if (sightedConvoys.size() + contactConvoys.size() >= limit || d <= 81300)
                 {
                     ignoredConvoys.push_back(c.index);
                     return;
                 }
                 // A convoy beside one the player already sees is passed by with it.
                 bool besideVisible = false;
                 WalkNear(o,
                          [&o, &besideVisible](SeaObject& n)
                          {
                              if (n.visible && n.IsGameConvoy() && SeaSquaredDistance(o, n) < 2500)
                                  besideVisible = true;
                          });
                 (besideVisible ? ignoredConvoys : sightedConvoys).push_back(c.index);
             });
}

// Towns come before convoys, and before the check for CanBeEngaged, so a town is met even when the
// convoy cannot fight.
std::uint16_t CKonvoi::ChooseEncounter()
{
    const std::uint8_t towns = World::GetTownCount();
    bool nearTown = false;
    for (std::uint8_t t = 0; t < towns; ++t)
    {
        const CStadt* stadt = World::GetStadt(t);
        // A town is met within less than 20. It is remembered in lastTown and reported once; while
        // the convoy lingers there, the search goes on to its contacts.
        if (stadt == nullptr || SeaSquaredDistance(*this, *stadt) >= 400)
            continue;
        nearTown = true;
        if (t != lastTown)
        {
            lastTown = t;
            return static_cast<std::uint16_t>(0x8000 | t);
        }
        break;
    }
    // Leaving a town's surroundings lets the convoy meet it again when it comes back.
    if (!nearTown)
        lastTown = towns;
    if (!CanBeEngaged())
        return 0xFFFF;
    // The first suitable contact in list order within 50 is chosen, not the nearest one.
    for (std::uint16_t k : contactConvoys)
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        if (c != nullptr && c->CanBeEngaged() && SeaSquaredDistance(*this, *c) < 2500)
            return k;
    }
    return 0xFFFF;
}

void CKonvoi::MarkSightings()
{
    // Every machine runs this for every player house's head convoy: the flag is saved and read by the encounter
    // lists, so it must not depend on which player sits at this machine.
    MarkVisible();
    for (const std::list<std::uint16_t>* seen : {&sightedConvoys, &contactConvoys})
    {
        for (std::uint16_t k : *seen)
        {
            if (CKonvoi* other = World::GetLiveKonvoi(k))
                other->MarkVisible();
        }
    }
    // Towns, storms, markers and islands in sight.
    WalkNear(*this,
             [this](SeaObject& o)
             {
                 const std::int32_t dy = o.WholeY() - WholeY();
                 // Convoys are left out because the two lists above decide which of them are
                 // shown; marking them here would reveal the ignored ones as well.
                 if (!o.IsGameConvoy() && dy >= -300 && dy <= 300 && SeaSquaredDistance(*this, o) < SightSquared)
                     o.MarkVisible();
             });
}

// ---- Hunting

void CKonvoi::UpdateHostility()
{
    // Hostility is only added to here, never taken away. A hunter of nation 1 at war with 0 and 2
    // gains the bits 1 and 4, while pirates and flags above 3 gain all four nations.
    if (kind == CONVOY_PIRATE || kind == CONVOY_UNIQUE_PIRATE || flagNation > 3)
        hostility = static_cast<std::uint8_t>(hostility | 0x0F);
    else if (const CNation* nation = World::GetNation(flagNation))
    {
        for (std::uint8_t n = 0; n < 4; ++n)
        {
            if (nation->IsAtWarWith(n))
                hostility = static_cast<std::uint8_t>(hostility | (1u << n));
        }
    }
    if ((hostility & 0x0F) == 0)
        return;
    // The event is due 128 units of game time from now and carries the convoy's index. Each call
    // with some hostility towards the four nations asks for another one.
    if (CEreignis* e = CEreignisListe::Get().Add(World::GetGameTime() + 128))
    {
        e->type = EREIGNIS_DEAKTIVIERE_SUCHE;
        e->SetU16(0, index);
    }
}

// Chooses the nearest prey that is weak enough and can be caught. The rank limit spares houses of
// lower rank: with a limit of 2 a player house of rank 1 is passed over.
void CKonvoi::SeekPrey(std::uint8_t rankLimit)
{
    if (!IsReadyToAct())
    {
        SetFollowTarget(0xFFFF);
        return;
    }
    // A standing order replaces free hunting altogether.
    if (order.kind != OrderNone)
    {
        HuntOrderTarget();
        return;
    }
    // Asked once, and only of a hunter that finds prey near enough to weigh.
    std::uint64_t ownStrength = 0;
    bool ownStrengthKnown = false;
    // One more than the square of sight, so that prey at exactly 300 can still be the first best.
    std::int32_t best = 90001;
    auto weigh = [&](CKonvoi& prey, std::int32_t d)
    {
        if ((prey.flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 || prey.kind == CONVOY_MISSION ||
            prey.kind == CONVOY_PIRATE || !SeaHuntsNation(hostility, prey.flagNation) || !prey.IsReadyToAct() ||
            !prey.IsTracked(index))
            return;
        // Meeting a convoy under flag 5 renews the hostility of an ownerless hunter. This comes
        // before the tests of distance and strength, so it happens even if the prey is then turned
        // down.
        if (prey.flagNation == PlayerFlagNation && GetHaendler() == nullptr && (hostility & 0x0F) != 0)
            UpdateHostility();
        if (d >= best)
            return;
        if (!ownStrengthKnown)
        {
            ownStrength = GetFightingStrength();
            ownStrengthKnown = true;
        }
        // Prey may have at most four fifths of the hunter's strength: 100 accepts 80, as 400 is
        // not above 400, and refuses 81, as 405 is. Faster prey is worth a chase only while it is
        // approaching.
        if (5ull * prey.GetFightingStrength() > 4ull * ownStrength ||
            (prey.baseSpeed > baseSpeed && !IsApproaching(prey)))
            return;
        const CHaendler* owner = prey.GetHaendler();
        bool taken;
        if (prey.flagNation == PlayerFlagNation && kind == CONVOY_BUCCANEER)
        {
            taken = false;
            if (owner != nullptr)
            {
                const std::uint8_t rep = owner->GetReputationLevel(flagNation);
                // Towards flag 5 a buccaneer goes by the owner's reputation with its own nation.
                // Level 0 is hunted within sight if the rank suffices; up to level 1 is hunted
                // within 10 whatever the rank. Without an owner such prey is left alone.
                taken = (PreyRank(*owner) >= rankLimit && d < SightSquared && rep == 0) || (d < 100 && rep <= 1);
            }
        }
        else
        {
            taken = owner == nullptr || PreyRank(*owner) >= rankLimit;
        }
        if (taken)
        {
            // The quarry may change several times during the walk. As best shrinks with each
            // choice, the last one set is the nearest.
            SetFollowTarget(prey.index);
            best = d;
        }
    };
    WalkNear(*this,
             [&](SeaObject& o)
             {
                 if (!o.IsGameConvoy())
                     return;
                 // Most neighbours fail on the distance or on their own fields, which cost nothing to ask; a
                 // neighbour beyond sight can neither stir the hunter's hostility nor beat the best. The test of
                 // distance stays in the walk, the weighing out of it.
                 const std::int32_t d = SeaSquaredDistance(*this, o);
                 if (d > SightSquared) [[likely]]
                     return;
                 CallOutOfLine(weigh, static_cast<CKonvoi&>(o), d);
             });
}

// Looks for what the order names, unless the convoy already has a quarry. Strength is not weighed
// here, unlike in SeekPrey.
void CKonvoi::HuntOrderTarget()
{
    if (World::GetLiveKonvoi(followTarget) != nullptr || !IsReadyToAct())
        return;
    std::uint16_t target;
    std::uint8_t ownerFilter;
    std::uint8_t nationFilter;
    switch (order.kind)
    {
    case OrderFollow:
        SetFollowTarget(order.GetU16(0));
        return;
    case OrderPatrol:
        target = order.GetU16(6);
        ownerFilter = order.GetU8(8);
        nationFilter = order.GetU8(9);
        break;
    case OrderSailTo:
        target = order.GetU16(4);
        ownerFilter = order.GetU8(6);
        nationFilter = order.GetU8(7);
        break;
    default:
        return;
    }
    // A convoy of equal speed that is not approaching counts as out of reach.
    auto catchable = [this](const CKonvoi& c) { return IsApproaching(c) || c.baseSpeed < baseSpeed; };
    // As long as the named convoy lives, it alone is sought, and the filters do not apply even
    // when it is too far away.
    if (const CKonvoi* single = World::GetLiveKonvoi(target))
    {
        if (SeaSquaredDistance(*this, *single) < SightSquared && catchable(*single) && single->IsTracked(index))
            SetFollowTarget(target);
        return;
    }
    // This value rules out a search by filter, whereas another number without a live convoy falls
    // through to it.
    if (target == 65534)
        return;
    // A valid owner takes precedence over the nation. If the owner is not valid, its filter is
    // switched off and the nation decides.
    if (World::GetHaendler(ownerFilter) != nullptr)
        nationFilter = 255;
    else
        ownerFilter = 255;
    WalkNear(*this,
             [&](SeaObject& o)
             {
                 if (!o.IsGameConvoy())
                     return;
                 const CKonvoi& c = static_cast<const CKonvoi&>(o);
                 // 255 is no filter: it must not pick out every convoy without an owner or a flag.
                 const bool aimed = (ownerFilter != 255 && c.owner == ownerFilter) ||
                                    (nationFilter != 255 && c.flagNation == nationFilter);
                 if (c.IsReadyToAct() && aimed && SeaSquaredDistance(*this, c) < SightSquared && catchable(c) &&
                     c.IsTracked(index))
                     SetFollowTarget(c.index);
             });
}

std::uint32_t CKonvoi::GetFightingStrength() const
{
    // A convoy without a valid captain fights with skills 0.
    const CCaptain* c = World::GetLiveCaptain(captain);
    const std::int32_t skills = c != nullptr ? c->skill1 + c->skill2 : 0;
    const CHaendler* h = GetHaendler();
    // Player houses need something in weapon slots 2 to 4 for their guns to count in full; other
    // convoys are taken to have it.
    const bool shot = h == nullptr || !h->IsPlayerHouse() || weapons[2] + weapons[3] + weapons[4] > 0;
    const std::vector<CSchiff*> ships = GetShips();
    if (ships.empty())
        return 0;

    // For a player's convoy a single ship fights, the one ranking highest by
    // MapShipTypeForDisplay, with the earlier ship kept on a tie.
    if (kind == CONVOY_PLAYER)
    {
        const CSchiff* bestShip = ships[0];
        for (const CSchiff* s : ships)
        {
            if (World::MapShipTypeForDisplay(s->type) > World::MapShipTypeForDisplay(bestShip->type))
                bestShip = s;
        }
        const SchiffTypeValues& b = CSchiff::TypeValues(bestShip->type);
        std::int32_t othersMin = 0;
        for (const CSchiff* s : ships)
        {
            if (s != bestShip)
                othersMin += CSchiff::TypeValues(s->type).minCrew;
        }
        // The other ships hold back their minimum crews. With 60 men, 10 of them held back and
        // room for 40, 40 men fight.
        const std::int32_t fighting = std::min<std::int32_t>(crew - othersMin, b.maxCrew);
        const std::int32_t guns = 2 * std::min<std::int32_t>(weapons[CannonKind], b.gunPorts);
        // With skills 6, 40 men, a whole hull value of 100 and 10 guns this gives 6 + 40 + 50 + 20
        // = 116. A bare minimum crew or a lack of guns or shot each cuts it to an eighth: 116
        // becomes 14, and with both 1.
        std::int32_t s = skills + fighting + (bestShip->hull >> 16) / 2 + guns;
        if (fighting == b.minCrew)
            s >>= 3;
        if (guns == 0 || !shot)
            s >>= 3;
        return static_cast<std::uint32_t>(s);
    }

    std::int32_t s = 0;
    for (const CSchiff* ship : ships)
    {
        // Here the captain's skills count once for each ship, and each ship brings its own crew
        // and cannons instead of a share of the convoy's stock.
        s += ship->crew + ((ship->hull >> 16) / 2 + skills) + 2 * ship->cannons;
        if (ship->crew == CSchiff::TypeValues(ship->type).minCrew)
            s >>= 3;
        if (ship->cannons == 0 || !shot)
            s >>= 3;
    }
    return static_cast<std::uint32_t>(s);
}

// ---- Patrols

void CKonvoi::PiratePatrol()
{
    const std::vector<CSchiff*> ships = GetShips();
    const bool thinCrew =
        std::any_of(ships.begin(), ships.end(),
                    [](const CSchiff* s) { return 2 * s->crew <= CSchiff::TypeValues(s->type).maxCrew; });
    if (thinCrew || condition < 85)
    {
        SeekRepair();
        return;
    }
    // The step lies between 1 and 58 and the counter wraps at 59. As 59 is prime, each convoy
    // passes through all values from 0 to 58 before one repeats. Convoy 60 steps by 3, so 57 is
    // followed by 1.
    stateCounter = static_cast<std::uint8_t>(stateCounter + index % 58 + 1);
    if (stateCounter > 58)
        stateCounter = static_cast<std::uint8_t>(stateCounter - 59);
    SeaPoint target = WholePosition();
    PickRandomTownTarget(target, stateCounter, flagNation, World::GetGameTime() % 10 == 5);
    SetCourse(target.x, target.y);
    TrimRouteEnd(60);
}

// Sails to the second nearest town of its own nation that has no owning trader, or to the nearest
// if that fails, and otherwise falls back on the choice the pirates use.
void CKonvoi::BuccaneerPatrol()
{
    std::uint8_t nearest = 255;
    std::uint8_t second = 255;
    std::int32_t nearestD = 0x7FFFFFFF;
    std::int32_t secondD = 0x7FFFFFFF;
    for (std::int32_t t = World::GetTownCount() - 1; t >= 0; --t)
    {
        const CStadt* stadt = World::GetStadt(static_cast<std::uint8_t>(t));
        if (stadt == nullptr || stadt->nation != flagNation || stadt->ownerTrader != 255)
            continue;
        const std::int32_t d = SeaSquaredDistance(*this, *stadt);
        // Towns within 200 are skipped, so the buccaneer does not choose the town it has just
        // reached.
        if (d < 40001)
            continue;
        if (d < nearestD)
        {
            // The former nearest moves down to second place. With squares of 90000, 50000 and
            // 70000 in turn, the second is first 90000 and then 70000.
            second = nearest;
            secondD = nearestD;
            nearest = static_cast<std::uint8_t>(t);
            nearestD = d;
        }
        else if (d < secondD)
        {
            second = static_cast<std::uint8_t>(t);
            secondD = d;
        }
    }
    if ((second != 255 && SetCourseToTown(second)) || (nearest != 255 && SetCourseToTown(nearest)))
        return;
    stateCounter = static_cast<std::uint8_t>(stateCounter + index % 58 + 1);
    if (stateCounter > 58)
        stateCounter = static_cast<std::uint8_t>(stateCounter - 59);
    SeaPoint target = WholePosition();
    PickRandomTownTarget(target, stateCounter, flagNation, true);
    SetCourse(target.x, target.y);
    TrimRouteEnd(60);
}

void CKonvoi::HomePointPatrol()
{
    const std::vector<CSchiff*> ships = GetShips();
    if (std::any_of(ships.begin(), ships.end(), [](const CSchiff* s) { return s->hull <= s->maxHull / 2; }))
    {
        SeekRepair();
        return;
    }
    SeaPoint target{homePoint[0], homePoint[1]};
    // The counter is used before it is advanced, so the step below changes the point for the next
    // patrol and not for this one.
    PickWaterPointOnCircle(target, WholeX(), WholeY(), stateCounter);
    stateCounter = static_cast<std::uint8_t>(stateCounter + index % 58 + 1);
    SetCourse(target.x, target.y);
}

// Called whenever a damaged hunter has no route, so the voyage takes several calls: one sets the
// course, and the one after arrival finds the distance 0 and docks.
void CKonvoi::SeekRepair()
{
    CPirateIsland* nearest = nullptr;
    std::int32_t nearestD = 0x7FFFFFFF;
    for (std::int32_t i = World::GetPirateIslandCount() - 1; i >= 0; --i)
    {
        CPirateIsland* island = World::GetPirateIsland(static_cast<std::uint8_t>(i));
        if (island == nullptr)
            continue;
        const std::int32_t d = SeaSquaredDistance(*this, *island);
        if (d < nearestD)
        {
            nearest = island;
            nearestD = d;
        }
    }
    if (nearest != nullptr && nearestD == 0)
    {
        Unlink();
        nearest->Dock(index);
        return;
    }
    // The limit is about 3162 in distance. Clearing the hostility keeps the damaged convoy from
    // hunting on the way.
    if (nearest != nullptr && nearestD < 10000000)
    {
        SetCourse(nearest->WholeX(), nearest->WholeY());
        hostility = 0;
        return;
    }
    if (WholeX() < 9718)
    {
        // The convoys are spread over eight heights by their index: convoy 3 steers for 608 * 3 +
        // 1 = 1825. The check above counts 9718 as arrived, slightly short of the exit at 9726.
        SetCourse(MapExitX, static_cast<std::int16_t>(608 * (index & 7) + 1));
        return;
    }
    // Off the east edge the convoy comes back mended and manned.
    for (CSchiff* s : GetShips())
    {
        s->hull = s->maxHull;
        s->crew = CSchiff::TypeValues(s->type).maxCrew;
    }
}

// Queues the patrol as an event for the next unit of game time. A convoy has one such event
// pending at most, and an unknown town or a full entry that cannot be fetched changes nothing in
// the convoy.
void CKonvoi::SchedulePrivateerPatrol(std::uint8_t townIndex, std::uint32_t duration, bool nationFlag)
{
    CEreignisListe& queue = CEreignisListe::Get();
    const CEreignis* pending = queue.GetEntry(pendingEvent);
    const CStadt* stadt = World::GetStadt(townIndex);
    if ((pending != nullptr && pending->type != EREIGNIS_NONE) || stadt == nullptr)
        return;
    const GameTime now = World::GetGameTime();
    const std::uint16_t event = queue.AddGetIndex(now + 1);
    CEreignis* e = queue.GetEntry(event);
    if (e == nullptr)
        return;
    pendingEvent = event;
    e->type = EREIGNIS_FREIBEUTER_PATROILLE;
    e->SetU32(0, now + duration);

    // Three hideouts, each the nearest to the town beyond the last one chosen and away from those chosen before.
    auto distance = [](std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by)
    { return static_cast<std::int64_t>(ax - bx) * (ax - bx) + static_cast<std::int64_t>(ay - by) * (ay - by); };
    // Hideouts within 200 of the town are too close. After each choice the bound rises to that
    // hideout's distance, which orders the three from near to far.
    std::int64_t floor = 40000;
    std::vector<std::uint8_t> chosen;
    for (std::size_t pass = 0; pass < 3; ++pass)
    {
        std::int64_t bestD = -1;
        std::uint8_t best = 0;
        // The number of a hideout is stored in one byte, hence the limit of 256.
        for (std::uint32_t h = 0; h < g_Verstecke.count && h < 256; ++h)
        {
            std::uint16_t hx = 0;
            std::uint16_t hy = 0;
            if (!g_Verstecke.GetPosition(static_cast<std::uint8_t>(h), hx, hy))
                continue;
            const std::int64_t d = distance(hx, hy, stadt->WholeX(), stadt->WholeY());
            if (d <= floor || (bestD >= 0 && d >= bestD))
                continue;
            const bool crowded = std::any_of(chosen.begin(), chosen.end(),
                                             [&](std::uint8_t c)
                                             {
                                                 std::uint16_t cx = 0;
                                                 std::uint16_t cy = 0;
                                                 g_Verstecke.GetPosition(c, cx, cy);
                                                 // The spacing grows with the bound. If the first
                                                 // choice lies 250 from the town, the second must be
                                                 // more than 250 from the town and also from the
                                                 // first.
                                                 return distance(hx, hy, cx, cy) <= floor;
                                             });
            if (crowded)
                continue;
            best = static_cast<std::uint8_t>(h);
            bestD = d;
        }
        // When a pass finds nothing, the bound and the chosen list stay as they are, so the
        // remaining passes also find nothing and store 0.
        if (bestD < 0)
        {
            e->SetU8(4 + pass, 0);
            continue;
        }
        e->SetU8(4 + pass, best);
        chosen.push_back(best);
        floor = bestD;
    }
    // The event's data is the end time at 0, the three hideouts at 4 to 6, a zero at 7, the convoy
    // at 8, the town at 10 and the nation at 11. Whoever handles the event must read the same
    // places.
    e->SetU8(7, 0);
    e->SetU16(8, index);
    e->SetU8(10, townIndex);
    e->SetU8(11, nationFlag ? stadt->nation : 0);
}
