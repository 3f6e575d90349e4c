/*
 * Moves objects across the sea chart and keeps them in doubly linked lists ordered by x.
 * SetHeading turns speed and target into a step, MoveAlongRoute adds that step and restores the
 * list order, and PassStepTarget goes on to the next route point or ends, reverses or closes the
 * route. Searches by range stop at the first x outside it, so they depend on that order. A route
 * is either owned or borrowed from the route search; a borrowed one is copied before it is
 * changed. The rest saves and loads objects, keeps their event watches and picks points for
 * placing them.
 */
#include "SeaObject.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "FixedPoint32.h"
#include "HarbourListHead.h"
#include "NavData.h"
#include "RoutePoints.h"
#include "SeaListHead.h"
#include "SeaMap.h"
#include "SeaWorld.h"
#include "Verstecke.h"

#include <cmath>
#include <cstdlib>
#include <vector>

HarbourListHead g_HarbourList;
SeaListHead g_SeaList;

namespace
{
// The convoy state in which MoveAlongRoute moves a convoy and UpdateVisibility lets it mark its
// sight.
constexpr std::uint8_t STATE_AUF_SEE = 9;
// Marker byte of the saved record: with this value the route points follow the fixed part, with 0
// they do not.
constexpr std::uint8_t ROUTE_POINTS_FOLLOW = 127;
// Just under half a unit, so a freshly placed object sits near the middle of its whole coordinate:
// 100 becomes 100 * 65536 + 32767.
constexpr std::uint16_t FRESH_FRACTION = 0x7FFF;

ISeaWorld& CurrentSeaWorld()
{
    return NSeaWorld::Get();
}

// First town whose whole position is the point, 255 when none.
std::uint8_t FindTownAt(SeaPoint p)
{
    const std::uint8_t n = CurrentSeaWorld().TownCount();
    for (std::uint8_t i = 0; i < n; ++i)
    {
        if (CurrentSeaWorld().TownPosition(i) == p)
        {
            return i;
        }
    }
    return 255;
}

FixedPoint16 Placed(std::int16_t whole)
{
    // Shifted as unsigned, so a negative coordinate keeps its bits in the upper half: -1 gives
    // 0xFFFF7FFF.
    return FixedPoint16::FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16 | FRESH_FRACTION));
}

// Sine in 16.16 of whole degrees 0..90.
constexpr std::int32_t SINE_TABLE[91] = {
    0,     1144,  2287,  3430,  4572,  5712,  6850,  7987,  9121,  10252, 11380, 12505, 13626, 14742, 15855, 16962,
    18064, 19161, 20252, 21336, 22415, 23486, 24550, 25607, 26656, 27697, 28729, 29753, 30767, 31772, 32768, 33754,
    34729, 35693, 36647, 37590, 38521, 39441, 40348, 41243, 42126, 42995, 43852, 44695, 45525, 46341, 47143, 47930,
    48703, 49461, 50203, 50931, 51643, 52339, 53020, 53684, 54332, 54963, 55578, 56175, 56756, 57319, 57865, 58393,
    58903, 59396, 59870, 60326, 60764, 61183, 61584, 61966, 62328, 62672, 62997, 63303, 63589, 63856, 64104, 64332,
    64540, 64729, 64898, 65048, 65177, 65287, 65376, 65446, 65496, 65526, 65536};

// Takes -360..360 degrees and folds them into the table's 0..90. For 210 the sign turns negative
// and 30 is left, which gives -32768; anything further out would index past the table.
std::int32_t Sine(std::int32_t a)
{
    if (a < 0)
    {
        a += 360;
    }
    std::int32_t sign = 1;
    if (a > 180)
    {
        sign = -1;
        a -= 180;
    }
    if (a > 90)
    {
        a = 180 - a;
    }
    return sign * SINE_TABLE[a];
}

// tan(5.625 + 11.25 k degrees) in 16.16: the borders between the eight headings of a quadrant.
constexpr std::int64_t HEADING_BORDERS[8] = {6455, 19880, 35030, 53784, 79856, 122609, 216043, 665398};

// Works in 64 bits, since squares of 16.16 steps and of far distances do not fit 32.
std::int64_t Square(std::int64_t v)
{
    return v * v;
}

// The route search for a list of points; owned tells whether the caller must delete the result.
CRoutePoints* Search(const CRoutePoints& points, bool& owned)
{
    CRoutePoints* result = nullptr;
    owned = CurrentSeaWorld().Nav().FindRoute(points, result);
    return result;
}

// The shortest list the route search is given here: a start and an end.
CRoutePoints Two(SeaPoint a, SeaPoint b)
{
    CRoutePoints r(2);
    r.Append(a);
    r.Append(b);
    return r;
}
} // namespace

namespace
{
// How deep list walks are nested, and the objects whose link changed during the walks, whose successor notes are
// brought up to date when the outermost walk ends.
int g_seaListWalkDepth = 0;
std::vector<SeaObject*> g_seaListStaleWalkNotes;
} // namespace

SeaObject::~SeaObject()
{
    ClearEventWatches();
    DeleteRoute();
    Unlink();
    // Unlink may just have queued this object while a walk is running. The entry has to go after
    // that call, or the end of the outermost walk would write to a destroyed object.
    if (m_walkNoteStale)
    {
        std::erase(g_seaListStaleWalkNotes, this);
    }
}

// Sets the position only. An object that is already in a list must be put back in order by the
// caller.
void SeaObject::PlaceAt(std::int16_t px, std::int16_t py)
{
    x = Placed(px);
    y = Placed(py);
}

void SeaObject::DeleteRoute()
{
    // A borrowed route stays with the route search; only the pointer to it is dropped.
    if (routeOwned)
    {
        delete route;
    }
    route = nullptr;
    routeOwned = false;
    routeToSearch = false;
    // A new route may be given the storage of this one.
    stepRoute = nullptr;
}

// Second half of Load for routes saved without their points: it finds the way between the two
// saved towns again. It must run once the towns and the navigation data are in place.
void SeaObject::SearchLoadedRoute()
{
    if (!routeToSearch)
        return;
    // Cleared before the towns are checked, so an object with an unknown town is left without a
    // route and is not tried again.
    routeToSearch = false;
    if (fromTown < CurrentSeaWorld().TownCount() && toTown < CurrentSeaWorld().TownCount())
    {
        bool owned = false;
        route = Search(Two(CurrentSeaWorld().TownPosition(fromTown), CurrentSeaWorld().TownPosition(toTown)), owned);
        routeOwned = owned;
    }
}

// ---- lists ----

void SeaObject::Unlink()
{
    // A neighbour is changed only if it points back here. This makes the call harmless for an
    // object that is in no list.
    if (nextInList && nextInList->prevInList == this)
    {
        nextInList->prevInList = prevInList;
    }
    if (prevInList && prevInList->nextInList == this)
    {
        prevInList->SetNextInList(nextInList);
    }
    SetNextInList(nullptr);
    prevInList = nullptr;
}

// The anchor may be any member of the list; the search runs from it toward the smaller or the
// larger x. Without an anchor, or with itself as anchor, the object ends up in no list.
void SeaObject::InsertSorted(SeaObject* anchor)
{
    Unlink();
    if (!anchor || anchor == this)
    {
        return;
    }
    SeaObject* at = anchor;
    if (x <= anchor->x)
    {
        // With members at 100, 200 and 300 behind the head, anchor 300 and x = 150, this steps
        // back to 200, and the object goes between 100 and 200.
        while (at->prevInList && x < at->prevInList->x)
        {
            at = at->prevInList;
        }
        // Nothing goes in front of a list's head, or the walks from the head would miss it.
        if (at->prevInList)
        {
            SeaObject* before = at->prevInList;
            prevInList = before;
            SetNextInList(at);
            before->SetNextInList(this);
            at->prevInList = this;
            return;
        }
    }
    else
    {
        while (at->nextInList && at->nextInList->x < x)
        {
            at = at->nextInList;
        }
    }
    // Reached from the larger side, or when the walk back ended at the head. In the second case
    // the object goes directly behind the head, even if the head's x is larger.
    SetNextInList(at->nextInList);
    prevInList = at;
    if (at->nextInList)
    {
        at->nextInList->prevInList = this;
    }
    at->SetNextInList(this);
}

// Swaps the object with its neighbour until the order holds in the given direction. A move is
// short, so this costs less than a new insertion, but it looks one way only: after a jump that
// could go either way it has to be called for both.
void SeaObject::MoveInListWhileOutOfOrder(bool towardLarger)
{
    if (towardLarger)
    {
        // One round turns before, this, other, after into before, other, this, after. The
        // comparison is strict, so members with the same x are not swapped and the loop ends.
        while (nextInList && nextInList->x < x)
        {
            SeaObject* other = nextInList;
            SeaObject* before = prevInList;
            SeaObject* after = other->nextInList;
            if (before)
            {
                before->SetNextInList(other);
            }
            other->prevInList = before;
            other->SetNextInList(this);
            prevInList = other;
            SetNextInList(after);
            if (after)
            {
                after->prevInList = this;
            }
        }
    }
    else
    {
        // The head (the member without a predecessor) keeps the front.
        while (prevInList && prevInList->prevInList && x < prevInList->x)
        {
            SeaObject* other = prevInList;
            SeaObject* before = other->prevInList;
            SeaObject* after = nextInList;
            before->SetNextInList(this);
            prevInList = before;
            SetNextInList(other);
            other->prevInList = this;
            other->SetNextInList(after);
            if (after)
            {
                after->prevInList = other;
            }
        }
    }
}

// Tells whether a convoy of a trader with flags 0 lies within 300 units. It walks outward from the
// object's own place in the list, so the object must be linked; one without neighbours gets false.
bool SeaObject::CheckNearby() const
{
    ISeaWorld& world = CurrentSeaWorld();
    const std::int32_t ox = WholeX();
    const std::int32_t oy = WholeY();
    auto counts = [&](const SeaObject* other)
    {
        if (!other->IsKonvoi())
        {
            return false;
        }
        const std::int32_t ddx = other->WholeX() - ox;
        const std::int32_t ddy = other->WholeY() - oy;
        // Tested before squaring: with both distances at most 300 the sum stays at or below
        // 180000.
        if (ddy < -300 || ddy > 300)
        {
            return false;
        }
        const std::uint8_t owner = world.KonvoiOwner(*other);
        if (owner >= world.TraderCount() || world.TraderFlags(owner) != 0)
        {
            return false;
        }
        return ddx * ddx + ddy * ddy <= 90000;
    };
    // The list is ordered by x, so the first member more than 300 units away ends the walk on this
    // side.
    for (const SeaObject* o = nextInList; o && o->WholeX() <= ox + 300; o = o->nextInList)
    {
        if (counts(o))
        {
            return true;
        }
    }
    for (const SeaObject* o = prevInList; o && o->WholeX() >= ox - 300; o = o->prevInList)
    {
        if (counts(o))
        {
            return true;
        }
    }
    return false;
}

void HarbourListHead::Reset()
{
    // At 0 the head sorts in front of the chart's objects. Unlink takes out only the head; its
    // former members stay linked to one another.
    x = FixedPoint16();
    y = FixedPoint16();
    Unlink();
}

// Changes of nextInList go through here so that walkNext can follow. Outside a walk it follows at
// once; during a walk the old note must stand, because the running walk steps by it.
void SeaObject::SetNextInList(SeaObject* next)
{
    nextInList = next;
    if (g_seaListWalkDepth == 0)
    {
        walkNext = next;
    }
    else if (!m_walkNoteStale)
    {
        // The flag keeps an object from being queued twice, however often its link changes during
        // the walk.
        m_walkNoteStale = true;
        g_seaListStaleWalkNotes.push_back(this);
    }
}

// Steps the members that were in the list when the walk began, in the order they had then,
// although a step may re-sort the list. The order is held in walkNext, apart from the live links.
template <class Step> void SeaObject::StepEach(SeaObject* first, Step step)
{
    // A walk inside another one cannot trust the notes, which the outer walk keeps as they were at its start: it
    // notes the successors itself.
    if (g_seaListWalkDepth > 0)
    {
        for (SeaObject* o = first; o; o = o->nextInList)
        {
            o->walkNext = o->nextInList;
        }
    }
    // Counts the nesting by scope, so the depth is restored and the notes are renewed even when a
    // step throws.
    struct CWalkDepth
    {
        CWalkDepth() { ++g_seaListWalkDepth; }
        ~CWalkDepth()
        {
            // Only the outermost walk may renew the notes; an inner one would change them under
            // the walk that still uses them.
            if (--g_seaListWalkDepth > 0)
            {
                return;
            }
            for (SeaObject* o : g_seaListStaleWalkNotes)
            {
                o->walkNext = o->nextInList;
                o->m_walkNoteStale = false;
            }
            g_seaListStaleWalkNotes.clear();
        }
    } depth;
    if (first)
    {
        __builtin_prefetch(first->walkNext);
    }
    for (SeaObject* o = first; o;)
    {
        // Read before the step. If members stand at 100, 110 and 120 and the first moves to 115,
        // its live successor is 120 and 110 would be left out; the note still names 110. From
        // there the note leads to 120, so the moved object is not stepped twice.
        SeaObject* next = o->walkNext;
        // The walk is a chain of cache misses otherwise: the object after next is brought in while this one
        // steps (next itself was asked for one step earlier).
        if (next)
        {
            __builtin_prefetch(next->walkNext);
        }
        step(*o);
        o = next;
    }
}

void HarbourListHead::TickAll()
{
    // Starts behind the head, which is an anchor and not an object to tick.
    StepEach(nextInList, [](SeaObject& o) { o.TickInHarbour(); });
}

void SeaListHead::MoveAll()
{
    StepEach(nextInList,
             [](SeaObject& o)
             {
                 if (!o.RestsAtSea())
                     o.MoveAlongRoute();
             });
}

void SeaListHead::UpdateVisibility()
{
    // The flags are dropped for the whole list before the first convoy marks its sight, so that no
    // mark is wiped by a later clear.
    for (SeaObject* o = nextInList; o; o = o->nextInList)
    {
        o->visible = false;
    }
    ISeaWorld& world = CurrentSeaWorld();
    for (std::uint16_t t = 0; t < world.TraderCount(); ++t)
    {
        if (world.TraderFlags(t) != 0)
        {
            continue;
        }
        const std::uint16_t first = world.TraderFirstConvoy(t);
        // An index outside the table means the trader has no convoy, and the table must not be
        // asked for it.
        SeaObject* konvoi = first < world.ConvoyTableSize() ? world.Convoy(first) : nullptr;
        if (konvoi && world.KonvoiState(*konvoi) == STATE_AUF_SEE)
        {
            world.KonvoiMarkSight(*konvoi);
        }
    }
}

// Writes the indices of the visible convoys with x from xMin to xMax, both included, and returns
// their number. The array comes from new[] and belongs to the caller, who must release it with
// delete[] even when the result is 0.
std::uint32_t CollectSeaObjectIdsInRange(std::uint16_t*& out, std::int16_t xMin, std::int16_t xMax)
{
    ISeaWorld& world = CurrentSeaWorld();
    out = new std::uint16_t[world.ConvoyTableSize() > 0 ? world.ConvoyTableSize() : 1];
    const std::uint32_t capacity = world.ConvoyTableSize();
    std::uint32_t n = 0;
    const SeaObject* o = g_SeaList.nextInList;
    while (o && o->WholeX() < xMin)
    {
        o = o->nextInList;
    }
    // Goes on from where the first loop stopped; the x order makes the range one unbroken stretch
    // of the list.
    for (; o && o->WholeX() <= xMax; o = o->nextInList)
    {
        if (o->visible && o->IsKonvoi() && n < capacity)
        {
            out[n++] = world.KonvoiIndex(*o);
        }
    }
    return n;
}

bool IsPassable(std::int16_t x, std::int16_t y)
{
    // A town's own position counts as passable even where the navigation data has no water.
    return CurrentSeaWorld().Nav().IsWaterXY(x, y, 0) || FindTownAt(SeaPoint{x, y}) != 255;
}

// ---- event watches ----

void SeaObject::AddEventWatch(std::uint32_t mask, std::uint16_t instance)
{
    if (mask == 0 || instance >= CurrentSeaWorld().MissionInstanceCount())
    {
        return;
    }
    // Counted in the same pass that looks for the instance. A watch that exists takes the new
    // bits: masks 1 and 4 for one instance end as a single watch with mask 5.
    std::size_t count = 0;
    for (SeaEventWatch* w = eventWatches; w; w = w->next, ++count)
    {
        if (w->instance == instance)
        {
            w->mask |= mask;
            return;
        }
    }
    // The saved record counts its watches in a byte: one more would leave a save that cannot be written.
    if (count >= MaxEventWatches)
        return;
    eventWatches = new SeaEventWatch{mask, instance, eventWatches};
    ++eventWatchCount;
}

void SeaObject::RemoveEventWatch(std::uint32_t mask, std::uint16_t instance)
{
    if (mask == 0 || instance >= CurrentSeaWorld().MissionInstanceCount())
    {
        return;
    }
    // Walks the links rather than the watches, so removing the first watch needs no case of its
    // own.
    for (SeaEventWatch** link = &eventWatches; *link; link = &(*link)->next)
    {
        SeaEventWatch* w = *link;
        if (w->instance != instance)
        {
            continue;
        }
        // Only the named bits go. Taking 4 from mask 5 leaves a watch with mask 1; taking 1 as
        // well removes it.
        w->mask &= ~mask;
        if (w->mask == 0)
        {
            *link = w->next;
            delete w;
            if (eventWatchCount)
            {
                --eventWatchCount;
            }
        }
        return;
    }
}

void SeaObject::ClearEventWatches()
{
    while (eventWatches)
    {
        // Kept before the delete, as the link dies with the watch.
        SeaEventWatch* next = eventWatches->next;
        delete eventWatches;
        eventWatches = next;
    }
    eventWatchCount = 0;
}

// ---- persistence ----

bool SeaObject::RoutePointsAreWritten() const
{
    // A borrowed route between two known towns can be searched again after loading, so its towns
    // and a flag are enough. An owned route, or one without a town at either end, could not be
    // rebuilt from them and is written point by point.
    const std::uint8_t towns = CurrentSeaWorld().TownCount();
    return route && (routeOwned || fromTown >= towns || toTown >= towns);
}

std::size_t SeaObject::GetSaveSize()
{
    std::uint8_t n = 0;
    for (const SeaEventWatch* w = eventWatches; w; w = w->next)
    {
        ++n;
    }
    eventWatchCount = n;
    // 35 is the fixed part: 23 bytes up to the heading, 1 for the number of watches and 11 from
    // the marker to the route flag. A watch adds 4 for its mask and 2 for its instance, so two
    // watches without points give 47.
    std::size_t size = 35 + 6 * static_cast<std::size_t>(n);
    if (RoutePointsAreWritten())
    {
        size += route->GetSaveSize();
    }
    return size;
}

// The order and widths here must match Load, and their sum must match GetSaveSize.
void SeaObject::Save(CByteWriter& w) const
{
    w.I32(x.Raw());
    w.I32(y.Raw());
    w.I16(prevX);
    w.I16(prevY);
    w.I32(dx.Raw());
    w.I32(dy.Raw());
    w.U16(speed);
    w.U8(heading);
    // Counted from the list itself, so the number always agrees with the watches that follow it.
    std::uint8_t n = 0;
    for (const SeaEventWatch* e = eventWatches; e; e = e->next)
    {
        ++n;
    }
    w.U8(n);
    for (const SeaEventWatch* e = eventWatches; e; e = e->next)
    {
        w.U32(e->mask);
        w.U16(e->instance);
    }
    const bool points = RoutePointsAreWritten();
    w.U8(points ? ROUTE_POINTS_FOLLOW : 0);
    w.U16(routeWord);
    w.U16(routeIndex);
    w.U8(fromTown);
    w.U8(toTown);
    w.U8(visible ? 1 : 0);
    w.U8(repeatRoute ? 1 : 0);
    w.U8(closeLoop ? 1 : 0);
    // A route still waiting for its search counts as one, or saving right after loading would lose
    // it.
    w.U8(route || routeToSearch ? 1 : 0);
    if (points)
    {
        route->Save(w);
    }
}

void SeaObject::Load(CByteReader& r, std::uint32_t version)
{
    // Everything is read before anything changes, so a short record leaves the object as it was.
    const std::int32_t rx = r.I32();
    const std::int32_t ry = r.I32();
    const std::int16_t rPrevX = r.I16();
    const std::int16_t rPrevY = r.I16();
    const std::int32_t rdx = r.I32();
    const std::int32_t rdy = r.I32();
    const std::uint16_t rSpeed = r.U16();
    const std::uint8_t rHeading = r.U8();
    const std::uint8_t n = r.U8();
    // Asks for the watches and the 11 bytes behind them at once, before the first allocation.
    // After this only the route points can run short, which is why only their loading is guarded.
    r.Require(6 * static_cast<std::size_t>(n) + 11);
    // The watches keep their saved order, so that saving what was loaded gives the same bytes.
    SeaEventWatch* watches = nullptr;
    SeaEventWatch** tail = &watches;
    for (std::uint8_t i = 0; i < n; ++i)
    {
        const std::uint32_t mask = r.U32();
        const std::uint16_t instance = r.U16();
        *tail = new SeaEventWatch{mask, instance, nullptr};
        tail = &(*tail)->next;
    }
    const std::uint8_t marker = r.U8();
    const std::uint16_t rRouteWord = r.U16();
    const std::uint16_t rRouteIndex = r.U16();
    const std::uint8_t rFromTown = r.U8();
    const std::uint8_t rToTown = r.U8();
    const bool rVisible = r.U8() != 0;
    const bool rRepeat = r.U8() != 0;
    const bool rCloseLoop = r.U8() != 0;
    const bool hasRoute = r.U8() != 0;
    CRoutePoints* points = nullptr;
    if (marker == ROUTE_POINTS_FOLLOW)
    {
        points = new CRoutePoints();
        try
        {
            points->Load(r, version);
        }
        catch (...)
        {
            // Neither the points nor the watches belong to the object yet, so they are released
            // here before the error goes on.
            delete points;
            while (watches)
            {
                SeaEventWatch* next = watches->next;
                delete watches;
                watches = next;
            }
            throw;
        }
    }

    // From here on the object is changed. Its list links are left alone although x may be new, so
    // its place in a list is the caller's matter.
    ClearEventWatches();
    DeleteRoute();
    x = FixedPoint16::FromRaw(rx);
    y = FixedPoint16::FromRaw(ry);
    prevX = rPrevX;
    prevY = rPrevY;
    dx = FixedPoint16::FromRaw(rdx);
    dy = FixedPoint16::FromRaw(rdy);
    speed = rSpeed;
    // Keeps the heading in 0..31 whatever byte was saved: 40 becomes 8.
    heading = static_cast<std::uint8_t>(rHeading % 32);
    eventWatches = watches;
    eventWatchCount = n;
    routeWord = rRouteWord;
    routeIndex = rRouteIndex;
    fromTown = rFromTown;
    toTown = rToTown;
    visible = rVisible;
    repeatRoute = rRepeat;
    closeLoop = rCloseLoop;
    if (points)
    {
        route = points;
        routeOwned = true;
    }
    else
    {
        // The towns of this load may not be committed yet, nor its navigation data loaded.
        routeToSearch = hasRoute;
    }
}

// ---- movement ----

void CurrentAt(std::int32_t x, std::int32_t y, FixedPoint16& cx, FixedPoint16& cy)
{
    // Off the chart there is no current. The limit also keeps the angles below within the range
    // Sine accepts.
    if (x < 0 || y < 0 || x >= SeaMapWidth || y >= SeaMapHeight)
    {
        cx = FixedPoint16();
        cy = FixedPoint16();
        return;
    }
    // The four angles are whole degrees that span up to one turn over the chart. At (4864, 1920)
    // a1 is -90 and a2 is 90, so cx is -1.0; a3 is 180, so cy is 0.
    const std::int32_t a1 = -90 * y / 1920;
    const std::int32_t a2 = 90 * x / 4864;
    const std::int32_t a3 = 90 * x / 2432;
    const std::int32_t a4 = 90 * y / 3840;
    cx = FixedPoint16::FromRaw(static_cast<std::int32_t>((static_cast<std::int64_t>(Sine(a1)) * Sine(a2)) >> 16));
    cy = FixedPoint16::FromRaw(static_cast<std::int32_t>((static_cast<std::int64_t>(Sine(a3)) * Sine(a4)) >> 16));
}

// Works out the step per pass toward the target, lets the current lengthen or shorten it, and
// derives the heading from the result. The speed must be set before the call, since the number of
// steps is divided by it.
void SeaObject::SetHeading(std::int16_t tx, std::int16_t ty)
{
    const std::int32_t wx = WholeX();
    const std::int32_t wy = WholeY();
    const std::int64_t dxw = tx - wx;
    const std::int64_t dyw = ty - wy;
    // Without speed there is no leg to divide into steps: the object stays.
    if (speed == 0)
    {
        dx = FixedPoint16();
        dy = FixedPoint16();
        return;
    }
    // The whole part of the root, as the 32.32 root gives it, without its range limit for far targets.
    const std::int64_t d2 = dxw * dxw + dyw * dyw;
    std::int64_t d = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(d2)));
    // The floating-point root can be off by one after truncation; the two loops shift it until d *
    // d <= d2 < (d + 1) * (d + 1).
    while (d * d > d2)
    {
        --d;
    }
    while ((d + 1) * (d + 1) <= d2)
    {
        ++d;
    }
    // One less than the number of steps. A distance of 100 at speed 256 gives 6553600 / 9984 =
    // 656, so the leg takes 657 steps; at distance 0 the divisor below is still 1.
    const std::int64_t n = (d * 65536) / (static_cast<std::int64_t>(speed) * 39);
    // Adding n rounds a positive step up, while a negative one is cut toward zero. Both ways the
    // whole coordinate has reached the target after n + 1 steps, as long as no current changes
    // them.
    const std::int64_t stepX =
        dxw == 0 ? 0 : (static_cast<std::int64_t>(tx) * 65536 - x.Raw() + (dxw > 0 ? n : 0)) / (n + 1);
    const std::int64_t stepY =
        dyw == 0 ? 0 : (static_cast<std::int64_t>(ty) * 65536 - y.Raw() + (dyw > 0 ? n : 0)) / (n + 1);
    dx = FixedPoint16::FromRaw(static_cast<std::int32_t>(stepX));
    dy = FixedPoint16::FromRaw(static_cast<std::int32_t>(stepY));

    FixedPoint16 cx;
    FixedPoint16 cy;
    CurrentAt(wx, wy, cx, cy);
    // The last condition keeps the square of the length, shifted left by 32 below, inside 64 bits.
    if (cx.Raw() != 0 && cy.Raw() != 0 && tx != wx && ty != wy && d2 < (std::int64_t{1} << 31))
    {
        const std::int64_t c5x = 5 * static_cast<std::int64_t>(cx.Raw());
        const std::int64_t c5y = 5 * static_cast<std::int64_t>(cy.Raw());
        // u . c and |u| |c| are 16.16 values, but wider here: with |c| up to 5 sqrt 2, a leg longer than about
        // 4634 units (a player's convoy sailing straight across the chart) makes them overflow 16.16. The
        // lengths are 32.32 roots.
        const std::int64_t dot = dxw * c5x + dyw * c5y;
        const FixedPoint32 lu = FixedPoint32::Sqrt(FixedPoint32::FromRaw((dxw * dxw + dyw * dyw) << 32));
        const FixedPoint32 lc = FixedPoint32::Sqrt(FixedPoint32::FromRaw(c5x * c5x + c5y * c5y));
        const std::int64_t lengths = FixedPoint32::Mul(lu, lc).Raw() >> 16;
        if (lengths != 0)
        {
            // Cosine of the angle between leg and current: 1 when the current runs with the
            // object, -1 when it runs against it. The factor 5 is in both the product and the
            // lengths, so it cancels out.
            const FixedPoint16 cosine = FixedPoint16::FromRaw(static_cast<std::int32_t>((dot * 65536) / lengths));
            const FixedPoint16 fifth = FixedPoint16::FromRaw(13107);
            // The step changes by up to a fifth, in both axes by the same factor, so the direction
            // stays. A speed of 2560 counts as about 3072 with the current straight behind and
            // about 2048 straight against it.
            dx = FixedPoint16::FromRaw(dx.Raw() + FixedPoint16::Mul(FixedPoint16::Mul(dx, fifth), cosine).Raw());
            dy = FixedPoint16::FromRaw(dy.Raw() + FixedPoint16::Mul(FixedPoint16::Mul(dy, fifth), cosine).Raw());
            const FixedPoint16 s = FixedPoint16::FromRaw(speed);
            const std::int32_t corrected = speed + FixedPoint16::Mul(FixedPoint16::Mul(s, fifth), cosine).Raw();
            effectiveSpeed = static_cast<std::uint16_t>(corrected >> 8);
        }
    }

    const std::int32_t sx = dx.Raw();
    const std::int32_t sy = dy.Raw();
    if (sx == 0 && sy == 0)
    {
        return;
    }
    if (sx == 0)
    {
        // Headings run clockwise in 32 parts from 0, toward smaller y; 8 is larger x, 16 larger y
        // and 24 smaller x. Steps along one axis are settled here, before the division by sy.
        heading = sy < 1 ? 0 : 16;
        return;
    }
    if (sy == 0)
    {
        heading = sx < 1 ? 24 : 8;
        return;
    }
    const std::int64_t ratio = std::llabs(static_cast<std::int64_t>(sx) * 65536 / sy);
    std::int32_t h = 0;
    // Tested from the largest border down, so the first one exceeded decides; h runs from 0, along
    // y, to 8, along x. Equal steps give 65536, above 53784 but not 79856, so h is 4, and with
    // both positive the heading is 16 - 4 = 12.
    for (std::int32_t k = 7; k >= 0; --k)
    {
        if (ratio > HEADING_BORDERS[k])
        {
            h = k + 1;
            break;
        }
    }
    std::int32_t result;
    if (sx > 0 && sy > 0)
    {
        result = 16 - h;
    }
    else if (sx < 0 && sy > 0)
    {
        result = h + 16;
    }
    else if (sx < 0)
    {
        result = 32 - h;
    }
    else
    {
        result = h;
    }
    // With h = 0 the case 32 - h gives 32, which has to become 0.
    heading = static_cast<std::uint8_t>(result % 32);
}

// One pass of an object: step, correct an overshoot, restore the list order, tick, then go on to
// the next route point if the target is reached. A convoy in another state is left alone
// completely; an object without a route only ticks.
void SeaObject::MoveAlongRoute()
{
    // A game convoy's state is its own byte; a stand-in asks the world.
    if (m_gameConvoyState != nullptr ? *m_gameConvoyState != STATE_AUF_SEE
                                     : IsKonvoi() && CurrentSeaWorld().KonvoiState(*this) != STATE_AUF_SEE)
    {
        return;
    }
    if (!route)
    {
        TickAtSea();
        return;
    }
    // The current target is kept in stepTarget instead of being read from the route in each pass.
    // A false from NoteRouteStep means the route has just ended, and the object is not moved any
    // more in this pass.
    if (!HasRouteStepNote()) [[unlikely]]
    {
        if (!NoteRouteStep())
        {
            return;
        }
    }

    prevX = WholeX();
    prevY = WholeY();
    x = FixedPoint16::FromRaw(x.Raw() + dx.Raw());
    y = FixedPoint16::FromRaw(y.Raw() + dy.Raw());

    // No convoy runs aground: a player's course follows the route search as the computer's do, whose corners may
    // cut a spit of land that the coarse chart does not know.
    const SeaPoint t = stepTarget;
    // Only going past the target counts, in whole units: moving right toward 100, the object has
    // overshot at 101 but not at 100.
    const bool overshotX = (dx.Raw() < 0 && WholeX() < t.x) || (dx.Raw() > 0 && WholeX() > t.x);
    // Snapped to the target, the object no longer overshoots it in y.
    const bool overshotY = !overshotX && ((dy.Raw() < 0 && WholeY() < t.y) || (dy.Raw() >= 0 && WholeY() > t.y));
    if (overshotX || overshotY) [[unlikely]]
    {
        // Both coordinates are set to the target even if only one went past it, so the comparison
        // after the tick finds the point reached.
        SnapToStepTarget(t, overshotX);
    }
    else if (dx.Raw() != 0)
    {
        // Every walk of the list relies on its x order, so the object takes its place again after any move.
        MoveInListUntilOrdered(dx.Raw() > 0);
    }

    TickAtSea();
    // The object's own tick may have ended or replaced the route.
    if (route && WholePosition() == t) [[unlikely]]
    {
        PassStepTarget();
    }
}

bool SeaObject::NoteRouteStep()
{
    if (routeIndex >= route->Count())
    {
        dx = dy = FixedPoint16();
        speed = effectiveSpeed = 0;
        // The route is gone before OnRouteEnd is called, so a new route set there is not deleted
        // afterwards.
        DeleteRoute();
        OnRouteEnd();
        return false;
    }
    // Route and index are noted together with the point they belong to, so a note from another
    // route or leg can be told apart.
    stepRoute = route;
    stepIndex = routeIndex;
    stepTarget = (*route)[routeIndex];
    return true;
}

void SeaObject::SnapToStepTarget(SeaPoint t, bool overshotX)
{
    PlaceAt(t.x, t.y);
    // A snap back to the target point may have moved the object against its motion.
    if (overshotX)
    {
        // The object was not re-sorted after its step, so its net move can be in either direction.
        // A call that finds the order intact swaps nothing.
        MoveInListUntilOrdered(dx.Raw() < 0);
        MoveInListUntilOrdered(dx.Raw() > 0);
    }
    else
    {
        MoveInListUntilOrdered(false);
        MoveInListUntilOrdered(true);
    }
}

void SeaObject::PassStepTarget()
{
    // The tick has changed the route or its index and no point is left; NoteRouteStep ends the
    // route in the next pass.
    if (!HasRouteStepNote() && routeIndex >= route->Count())
    {
        return;
    }
    ISeaWorld& world = CurrentSeaWorld();
    ++routeIndex;
    if (routeIndex < route->Count())
    {
        // Set anew for this leg, and before SetHeading, which divides by it and would leave the
        // object standing at 0.
        speed = static_cast<std::uint16_t>(GetSpeed());
        SetHeading((*route)[routeIndex].x, (*route)[routeIndex].y);
        return;
    }

    dx = dy = FixedPoint16();
    speed = effectiveSpeed = 0;
    if (!repeatRoute)
    {
        DeleteRoute();
        OnRouteEnd();
        return;
    }
    // The first round of a patrol starts with the way from where the object stood to the circle.
    // That part is replaced by a way from the end back to point 1: S, A, B, C becomes C, A, B, C,
    // with any points the search puts between C and A.
    if (closeLoop && routeOwned && route->Count() > 2)
    {
        bool owned = false;
        CRoutePoints* head = Search(Two(WholePosition(), (*route)[1]), owned);
        // The new list is complete before DeleteRoute, because its points are copied from the old
        // route.
        CRoutePoints* loop = new CRoutePoints(head->Count() + route->Count());
        for (std::int32_t i = 0; i < head->Count(); ++i)
        {
            loop->Append((*head)[i]);
        }
        for (std::int32_t i = 2; i < route->Count(); ++i)
        {
            loop->Append((*route)[i]);
        }
        if (owned)
        {
            delete head;
        }
        DeleteRoute();
        route = loop;
        routeOwned = true;
    }
    // The loop is closed once; later rounds repeat the list as it is.
    closeLoop = false;
    if (route->Count() > 0 && !((*route)[0] == WholePosition()))
    {
        // Only an owned route may be turned round to run back; the points of a borrowed one are
        // not this object's to change. Route pointer and index can be the same after the reversal,
        // so the noted target is dropped.
        if (routeOwned)
        {
            route->Reverse();
            ForgetRouteStep();
        }
        else
        {
            SetHeading((*route)[0].x, (*route)[0].y);
        }
    }
    // After a reversal or a closed loop, point 0 is the place where the object stands. The next
    // pass finds it reached and sets speed and heading for point 1.
    routeIndex = 0;
    if (IsKonvoi())
    {
        world.KonvoiRecomputeArrival(*this);
    }
}

// Gives the object a searched route through the points and notes the towns at its ends. The
// caller's list loses its consecutive duplicates. It must not be the object's own route, which
// DeleteRoute may free before the points are read.
void SeaObject::SetRoute(CRoutePoints& points)
{
    ISeaWorld& world = CurrentSeaWorld();
    points.RemoveConsecutiveDuplicates();
    DeleteRoute();
    routeWord = 0;
    routeIndex = 0;

    if (points.Count() < 2)
    {
        fromTown = 255;
        toTown = points.Count() == 1 ? FindTownAt(points[0]) : 255;
        // One point makes no leg. If it is a town it is kept as a route of its own; otherwise the
        // object is left without a route.
        if (toTown != 255)
        {
            route = new CRoutePoints(1);
            route->Append(points[0]);
            routeOwned = true;
        }
    }
    else
    {
        // A player's course goes by the route search as every other: sailed straight, a course past a headland
        // ran aground on it and left the convoy at sea with no way on.
        effectiveSpeed = 0;
        // The object starts at rest. Standing on point 0, it gets its speed and heading from
        // PassStepTarget in the next pass.
        speed = 0;
        dx = dy = FixedPoint16();
        bool owned = false;
        route = Search(points, owned);
        routeOwned = owned;
        // The two towns let a borrowed route be saved without its points; an end that is no town
        // is noted as 255.
        fromTown = FindTownAt(points[0]);
        toTown = FindTownAt(points[points.Count() - 1]);
    }

    if (IsKonvoi() && route && routeOwned && toTown < world.TownCount())
    {
        const std::uint8_t owner = world.KonvoiOwner(*this);
        if (owner < world.TraderCount() && !world.TraderKnowsTown(owner, toTown))
        {
            // Only the noted destination is dropped. The route itself still leads to the town.
            toTown = 255;
        }
    }
}

void SeaObject::SetRouteFromPoints(CRoutePoints& points)
{
    points.RemoveConsecutiveDuplicates();
    DeleteRoute();
    routeWord = 0;
    if (IsKonvoi())
    {
        SetRoute(points);
        return;
    }
    // Other objects follow the given points as they are, without a search. No towns are noted, so
    // the points themselves are saved.
    route = new CRoutePoints(points);
    routeOwned = true;
    fromTown = toTown = 255;
}

void SeaObject::TrimRouteEnd(std::uint8_t distance)
{
    if (!route)
    {
        return;
    }
    // The trimming changes the points, so a borrowed route is copied first.
    if (!routeOwned)
    {
        CRoutePoints* copy = new CRoutePoints(route->Count() + 2);
        for (std::int32_t i = 0; i < route->Count(); ++i)
        {
            copy->Append((*route)[i]);
        }
        route = copy;
        routeOwned = true;
    }
    route->TrimEnd(distance, static_cast<std::uint8_t>(routeIndex & 0xFF));
    // The end may have been the current target, and the noted point would then be out of date.
    ForgetRouteStep();
}

void SeaObject::DampStep()
{
    if (!route || dx.Raw() == 0 || dy.Raw() == 0)
    {
        return;
    }
    // Takes back seven eighths of the last step: of a raw step of 8000, 1000 remain. The step
    // itself is unchanged for the next pass.
    x = FixedPoint16::FromRaw(x.Raw() + dx.Raw() / 8 - dx.Raw());
    y = FixedPoint16::FromRaw(y.Raw() + dy.Raw() / 8 - dy.Raw());
    MoveInListUntilOrdered(false);
    MoveInListUntilOrdered(true);
}

// Unlike a route that runs out, this does not call OnRouteEnd.
void SeaObject::StopMoving()
{
    if (!IsKonvoi())
    {
        return;
    }
    dx = dy = FixedPoint16();
    speed = effectiveSpeed = 0;
    DeleteRoute();
}

// Either drops a convoy's route or makes it start the current leg afresh. In both cases the route
// no longer repeats.
void SeaObject::RecomputeRoute(bool dropRoute)
{
    if (!IsKonvoi() || !route)
    {
        return;
    }
    if (dropRoute)
    {
        dx = dy = FixedPoint16();
        speed = effectiveSpeed = 0;
        DeleteRoute();
    }
    else if (routeIndex < route->Count())
    {
        dx = dy = FixedPoint16();
        speed = effectiveSpeed = 0;
        if (!routeOwned)
        {
            route = new CRoutePoints(*route);
            routeOwned = true;
        }
        // The present position becomes the next point: with target B, the route A, B, C becomes A,
        // P, B, C. The next pass finds P reached, takes a new speed and sets the heading for B.
        route->InsertAt(routeIndex, WholePosition());
        ForgetRouteStep();
    }
    repeatRoute = false;
}

namespace
{
// Twelve offsets about 40 units from the storm's centre, clockwise from smaller y, so index + 1 is
// one place clockwise.
constexpr std::int16_t STORM_CIRCLE[12][2] = {{0, -40}, {20, -34}, {34, -20}, {40, 0},  {34, 20},   {20, 34},
                                              {0, 40},  {-20, 34}, {-34, 20}, {-40, 0}, {-34, -20}, {-20, -34}};

// Nearest and second nearest circle points to p; ties keep the earlier index.
void NearestTwo(SeaPoint s, SeaPoint p, std::int32_t& first, std::int32_t& second)
{
    std::int64_t d1 = -1;
    std::int64_t d2 = -1;
    first = second = 0;
    for (std::int32_t i = 0; i < 12; ++i)
    {
        const std::int64_t d = Square(s.x + STORM_CIRCLE[i][0] - p.x) + Square(s.y + STORM_CIRCLE[i][1] - p.y);
        if (d1 < 0 || d < d1)
        {
            // The point that was nearest so far becomes the second; without this the second would
            // be lost when a closer one turns up.
            second = first;
            d2 = d1;
            first = i;
            d1 = d;
        }
        else if (d2 < 0 || d < d2)
        {
            second = i;
            d2 = d;
        }
    }
}
} // namespace

// Leads the rest of the route round a storm, along points of its circle from the one near the
// object to the one near the first route point outside. Without such a point, or if both ways
// round touch land, the route stays as it was.
void SeaObject::AvoidStorm(std::uint16_t stormIndex)
{
    ISeaWorld& world = CurrentSeaWorld();
    SeaPoint s;
    if (!route || !world.StormPosition(stormIndex, s))
    {
        return;
    }
    std::int32_t exit = -1;
    for (std::int32_t i = routeIndex; i < route->Count(); ++i)
    {
        // Squared distance: a point more than about 33.5 units from the centre is outside.
        if (Square((*route)[i].x - s.x) + Square((*route)[i].y - s.y) > 1124)
        {
            exit = i;
            break;
        }
    }
    if (exit < 0)
    {
        return;
    }
    std::int32_t a1, a2, b1, b2;
    NearestTwo(s, WholePosition(), a1, a2);
    NearestTwo(s, (*route)[exit], b1, b2);
    // Places from entry to exit, counted clockwise. From 10 to 2 the plain remainder is -8, and
    // adding 12 makes it 4.
    const std::int32_t diff = ((b1 - a1) % 12 + 12) % 12;
    if (diff == 0)
    {
        return;
    }
    // At 6 both ways are equally long, unless the second nearest points lie so that they shorten
    // the anticlockwise one at both ends; then that one is taken.
    bool clockwise = diff < 6 || (diff == 6 && !((a2 + 1) % 12 == a1 && (b1 + 1) % 12 == b2));

    for (std::int32_t attempt = 0; attempt < 2; ++attempt, clockwise = !clockwise)
    {
        // 11 places forward on a circle of twelve is one place back.
        const std::int32_t step = clockwise ? 1 : 11;
        // If the second nearest point lies one place further along, the arc starts there and saves
        // a detour; the end is shortened the same way. Clockwise with entries 0 and 1 and exits 4
        // and 3, the arc is 1, 2, 3.
        const std::int32_t start = (a1 + step) % 12 == a2 ? a2 : a1;
        const std::int32_t end = (b1 + 12 - step) % 12 == b2 ? b2 : b1;
        std::vector<SeaPoint> arc;
        for (std::int32_t i = start;; i = (i + step) % 12)
        {
            arc.push_back(SeaPoint{static_cast<std::int16_t>(s.x + STORM_CIRCLE[i][0]),
                                   static_cast<std::int16_t>(s.y + STORM_CIRCLE[i][1])});
            if (i == end || arc.size() >= 12)
            {
                break;
            }
        }
        bool water = true;
        for (SeaPoint p : arc)
        {
            water = water && world.Nav().IsWater(p, 0);
        }
        if (!water)
        {
            // Land on this side: the second attempt goes the other way round.
            continue;
        }
        CRoutePoints list(0);
        list.Append(WholePosition());
        for (std::size_t i = 0; i < arc.size() && i < 3; ++i)
        {
            list.Append(arc[i]);
        }
        for (std::int32_t i = exit; i < route->Count(); ++i)
        {
            list.Append((*route)[i]);
        }
        // The points already passed are put back in front of the new route, so routeIndex keeps
        // its meaning and now refers to the object's own position.
        std::vector<SeaPoint> before;
        for (std::int32_t i = 0; i < routeIndex && i < route->Count(); ++i)
        {
            before.push_back((*route)[i]);
        }
        bool owned = false;
        CRoutePoints* found = Search(list, owned);
        // Points are inserted below, so a borrowed result must become a copy.
        if (!owned)
        {
            found = new CRoutePoints(*found);
        }
        // Inserted at the front from last to first, which keeps their order.
        for (std::size_t i = before.size(); i-- > 0;)
        {
            found->InsertAt(0, before[i]);
        }
        DeleteRoute();
        route = found;
        routeOwned = true;
        dx = dy = FixedPoint16();
        return;
    }
}

// Aims at the point where this object can meet a moving target. If either of them stands still, or
// the meeting point is not water, it makes for the target's present position.
void SeaObject::SetInterceptRoute(const SeaObject& target)
{
    ISeaWorld& world = CurrentSeaWorld();
    CRoutePoints list(0);
    list.Append(WholePosition());
    const SeaPoint tp = target.WholePosition();
    const bool targetMoves = target.dx.Raw() != 0 || target.dy.Raw() != 0;
    const bool selfMoves = dx.Raw() != 0 || dy.Raw() != 0;
    if (!targetMoves || !selfMoves)
    {
        list.Append(tp);
    }
    else
    {
        // The squares are 16.16 products, taken in 64 bits: |r + w t|^2 overflows 16.16 once the target is
        // more than 181 units away.
        const std::int64_t s = (Square(dx.Raw()) >> 16) + (Square(dy.Raw()) >> 16);
        const std::int64_t rx = static_cast<std::int64_t>(tp.x - WholeX()) << 16;
        const std::int64_t ry = static_cast<std::int64_t>(tp.y - WholeY()) << 16;
        const std::int64_t wx = target.dx.Raw();
        const std::int64_t wy = target.dy.Raw();
        std::int64_t t = 64;
        // Looks for the first of the steps 1, 4, 7 to 61 at which the target is nearer than this
        // object can travel; without one, 64 is used. With a gap of 10 units, an own step of 1 and
        // a target leaving straight ahead at 0.5, 10 + 0.5k < k first holds at k = 22, so the aim
        // is 11 units ahead of the target.
        for (std::int64_t k = 1; k <= 61; k += 3)
        {
            const std::int64_t px = rx + wx * k;
            const std::int64_t py = ry + wy * k;
            if ((Square(px) >> 16) + (Square(py) >> 16) < s * k * k)
            {
                t = k;
                break;
            }
        }
        const SeaPoint p{static_cast<std::int16_t>(tp.x + ((wx * t) >> 16)),
                         static_cast<std::int16_t>(tp.y + ((wy * t) >> 16))};
        if (world.Nav().IsWater(p, 0))
        {
            // A route that already ends within 2 units of the aim in both axes is kept, which
            // spares a new search and leaves the current leg undisturbed.
            if (route && route->Count() > 0 && std::abs(route->Last().x - p.x) <= 2 &&
                std::abs(route->Last().y - p.y) <= 2)
            {
                return;
            }
            list.Append(p);
        }
        else
        {
            list.Append(tp);
        }
    }
    // Point 0 is the object's own position, so the first leg leads to point 1.
    routeIndex = 1;
    dx = dy = FixedPoint16();
    DeleteRoute();
    bool owned = false;
    route = Search(list, owned);
    routeOwned = owned;
    // SetHeading needs a speed, and an object that stood still has none.
    if (speed == 0)
    {
        speed = static_cast<std::uint16_t>(GetSpeed());
    }
    if (route->Count() > 1)
    {
        SetHeading((*route)[1].x, (*route)[1].y);
    }
    repeatRoute = false;
}

// Builds a route from the present position round a circle of up to 16 points. closeLoop tells
// PassStepTarget to replace the way in once the first round is done.
void SeaObject::SetPatrolCircle(std::int16_t cx, std::int16_t cy, std::int16_t radius)
{
    // sin of k * 22.5 degrees in 16.16, clockwise from north.
    static constexpr std::int32_t SIN16[16] = {0, 25079,  46340,  60547,  65536,  60547,  46340,  25079,
                                               0, -25079, -46340, -60547, -65536, -60547, -46340, -25079};
    auto offset = [radius](std::int32_t s)
    {
        // The size is cut first and the sign added afterwards, so opposite points are equally far
        // out: radius 100 gives 70 and -70, where shifting the negative product would give -71.
        const std::int32_t magnitude = (std::abs(static_cast<std::int32_t>(radius)) * std::abs(s)) >> 16;
        return (s < 0) != (radius < 0) ? -magnitude : magnitude;
    };
    ISeaWorld& world = CurrentSeaWorld();
    DeleteRoute();
    route = new CRoutePoints(0);
    routeOwned = true;
    route->Append(WholePosition());
    std::int32_t used = 0;
    for (std::int32_t k = 0; k < 16; ++k)
    {
        const SeaPoint p{static_cast<std::int16_t>(cx + offset(SIN16[k])),
                         static_cast<std::int16_t>(cy - offset(SIN16[(k + 4) % 16]))};
        // Points on land are left out, and the next leg is searched from the last point that was
        // reached.
        if (!world.Nav().IsWater(p, 0))
        {
            continue;
        }
        bool owned = false;
        CRoutePoints* leg = Search(Two(route->Last(), p), owned);
        // Starts at 1, because point 0 of the leg is the last point already in the route.
        for (std::int32_t i = 1; i < leg->Count(); ++i)
        {
            route->Append((*leg)[i]);
        }
        if (owned)
        {
            delete leg;
        }
        ++used;
    }
    routeIndex = 0;
    closeLoop = true;
    if (used == 0)
    {
        DeleteRoute();
    }
    // One point of the circle makes no loop, and without any the route has been deleted above.
    if (used < 2)
    {
        closeLoop = false;
    }
}

// ---- placement ----

void PickRandomTownTarget(SeaPoint& point, std::uint8_t r, std::uint8_t nation, bool preferNear)
{
    ISeaWorld& world = CurrentSeaWorld();
    std::vector<std::uint8_t> nearList;
    std::vector<std::uint8_t> farList;
    for (std::uint8_t i = 0; i < world.TownCount(); ++i)
    {
        // A nation above 3 admits the towns of all nations.
        if (nation <= 3 && world.TownNation(i) != nation)
        {
            continue;
        }
        const SeaPoint t = world.TownPosition(i);
        const std::int64_t d = Square(t.x - point.x) + Square(t.y - point.y);
        // Towns within 100 units are passed over as too close; below 500 units a town is near,
        // from there on far.
        if (d <= 10000)
        {
            continue;
        }
        (d < 250000 ? nearList : farList).push_back(i);
    }
    const std::vector<std::uint8_t>& first = preferNear ? nearList : farList;
    const std::vector<std::uint8_t>& second = preferNear ? farList : nearList;
    // The preferred group gives way to the other only when it is empty.
    const std::vector<std::uint8_t>& chosen = first.empty() ? second : first;
    if (chosen.empty())
    {
        // With no town to choose, the target is a fixed point in the corner of large x and small
        // y.
        point = SeaPoint{9726, 2};
        return;
    }
    point = world.TownPosition(chosen[r % chosen.size()]);
}

// Moves the point to water 200 units away, chosen by r among 24 directions, and keeps off the
// avoided point if there is another choice. If no direction has water, the point stays where it
// is.
void PickWaterPointOnCircle(SeaPoint& point, std::int16_t avoidX, std::int16_t avoidY, std::uint8_t r)
{
    static constexpr std::int16_t HALF[12] = {-200, -193, -173, -141, -100, -52, 0, 52, 100, 141, 173, 193};
    // The second half of the circle is the first with its sign changed; six places further on is a
    // quarter turn, which gives the other coordinate.
    auto cosPart = [](std::int32_t i) { return i < 12 ? HALF[i] : static_cast<std::int16_t>(-HALF[i - 12]); };
    const SeaPoint avoid{avoidX, avoidY};
    ISeaWorld& world = CurrentSeaWorld();
    // Two points that only see each other would hand the search back and forth: a few rounds are enough.
    for (std::int32_t round = 0; round < 8; ++round)
    {
        std::vector<SeaPoint> water;
        for (std::int32_t i = 0; i < 24; ++i)
        {
            const SeaPoint p{static_cast<std::int16_t>(point.x + cosPart(i)),
                             static_cast<std::int16_t>(point.y + cosPart((i + 6) % 24))};
            if (world.Nav().IsWater(p, 0))
            {
                water.push_back(p);
            }
        }
        if (water.empty())
        {
            return;
        }
        if (water.size() >= 2)
        {
            std::size_t k = r % water.size();
            if (water[k] == avoid)
            {
                // With at least two different points the next one cannot be the avoided one.
                k = (k + 1) % water.size();
            }
            point = water[k];
            return;
        }
        // The only water point is taken, but if it is the avoided one the search goes on from
        // there.
        point = water[0];
        if (!(point == avoid))
        {
            return;
        }
    }
}

namespace
{
SeaPoint PointOfRoute(SeaPoint from, SeaPoint to, bool middle)
{
    bool owned = false;
    CRoutePoints* route = Search(Two(from, to), owned);
    SeaPoint result = from;
    // With three or more points an existing one is taken: of five, index 2 for the middle,
    // otherwise index 1, the first after the start. A straight leg of two points gives its halfway
    // point.
    if (route->Count() >= 3)
    {
        result = (*route)[middle ? route->Count() / 2 : 1];
    }
    else if (route->Count() == 2)
    {
        result = SeaPoint{static_cast<std::int16_t>(((*route)[0].x + (*route)[1].x) / 2),
                          static_cast<std::int16_t>(((*route)[0].y + (*route)[1].y) / 2)};
    }
    if (owned)
    {
        delete route;
    }
    return result;
}

// Two different members of a set of n, from one number.
void ChooseTwo(std::uint32_t r, std::uint32_t n, std::uint32_t& i, std::uint32_t& j)
{
    // Needs n of at least 2. The second is drawn from n - 1 numbers and moved past the first: with
    // n = 5, r = 18 gives i = 3 and j = 3, which becomes 4, while r = 13 gives 3 and 2.
    i = r % n;
    j = (r / n) % (n - 1);
    if (i <= j)
    {
        ++j;
    }
}
} // namespace

SeaPoint RandomPointOnTownRoute(std::uint32_t r)
{
    ISeaWorld& world = CurrentSeaWorld();
    const std::uint32_t n = world.TownCount();
    // With a single town there is no second to sail to: its own position is the point.
    if (n == 0)
    {
        return SeaPoint{};
    }
    if (n == 1)
    {
        return world.TownPosition(0);
    }
    std::uint32_t i, j;
    ChooseTwo(r, n, i, j);
    return PointOfRoute(world.TownPosition(static_cast<std::uint8_t>(i)),
                        world.TownPosition(static_cast<std::uint8_t>(j)), true);
}

SeaPoint RandomPointOnNationRoute(std::uint32_t r, std::uint32_t nationMask)
{
    ISeaWorld& world = CurrentSeaWorld();
    std::vector<std::uint8_t> towns;
    for (std::uint8_t t = 0; t < world.TownCount(); ++t)
    {
        const std::uint8_t nation = world.TownNation(t);
        // The limit comes first, since shifting a 32-bit one by 32 or more is undefined.
        if (nation < 32 && (nationMask & (1u << nation)))
        {
            towns.push_back(t);
        }
    }
    const SeaPoint exit{9727, 1};
    if (towns.size() > 1)
    {
        std::uint32_t i, j;
        ChooseTwo(r, static_cast<std::uint32_t>(towns.size()), i, j);
        return PointOfRoute(world.TownPosition(towns[j]), world.TownPosition(towns[i]), false);
    }
    std::uint16_t hx = 0;
    std::uint16_t hy = 0;
    SeaPoint from = exit;
    // With fewer than two matching towns the route runs from a hideout to the chart's corner. If
    // no hideout has a position, start and end are both that corner.
    if (g_Verstecke.GetPosition(g_Verstecke.PickFreeHideout(r), hx, hy))
    {
        from = SeaPoint{static_cast<std::int16_t>(hx), static_cast<std::int16_t>(hy)};
    }
    return PointOfRoute(from, exit, false);
}

void FindFreeWaterSpotNear(std::int16_t& outX, std::int16_t& outY, const SeaObject& object)
{
    static constexpr std::int16_t AROUND[16][2] = {
        {0, -300}, {114, -277}, {212, -212}, {277, -114}, {300, 0},  {277, 114},   {212, 212},   {114, 277},
        {0, 300},  {-114, 277}, {-212, 212}, {-277, 114}, {-300, 0}, {-277, -114}, {-212, -212}, {-114, -277}};
    ISeaWorld& world = CurrentSeaWorld();
    // The result if none of the points around is water: the object's own position.
    outX = object.WholeX();
    outY = object.WholeY();
    bool found = false;
    for (std::int32_t k = 1; k <= 16; ++k)
    {
        // j runs 0, 15, 1, 14 and so on to 7, 8. The sixteen points are thus tried once each,
        // alternately on either side of the first.
        const std::int32_t j = (k % 2) ? k / 2 : 16 - k / 2;
        const std::int32_t o = (object.heading + j) % 16;
        const SeaPoint p{static_cast<std::int16_t>(object.WholeX() + AROUND[o][0]),
                         static_cast<std::int16_t>(object.WholeY() + AROUND[o][1])};
        if (!world.Nav().IsWater(p, 0))
        {
            continue;
        }
        // CheckNearby searches from a place in the list, so a temporary member is put at the spot
        // and taken out again. It is no convoy itself and does not count.
        SeaListHead probe;
        probe.PlaceAt(p.x, p.y);
        probe.InsertSorted(&g_SeaList);
        const bool crowded = probe.CheckNearby();
        probe.Unlink();
        if (!crowded)
        {
            outX = p.x;
            outY = p.y;
            return;
        }
        // The first water spot is remembered and stands as the result if the others are crowded or
        // on land too.
        if (!found)
        {
            found = true;
            outX = p.x;
            outY = p.y;
        }
    }
}
