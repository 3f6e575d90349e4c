/*
 * Runs the storms and calms of the sea chart from creation to removal. IssueNewStorm rolls the
 * values and packs them into four command words, which Init unpacks in the same layout before
 * linking the object into the sea list. From then on TickAtSea reports visibility, acts on the
 * neighbours found through that list and watches the end time. A storm is removed through
 * Dissolve, whether by time, at the end of its route or in harbour.
 */
#include "Unwetter.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandRecord.h"
#include "NavData.h"
#include "Rand.h"
#include "RecordGuard.h"
#include "RoutePoints.h"
#include "SeaListHead.h"
#include "SeaWorld.h"
#include "World.h"

#include <vector>

namespace
{
const char* const UnwetterSourceFile = "Simulation\\Unwetter";
const char* const UnwetterSection = "Unwetter";

constexpr std::int32_t Reach = 32;
// 1024, which is why the damage in TickAtSea is scaled back with a shift by 10.
constexpr std::int32_t ReachSquared = Reach * Reach;

std::uint32_t PackPoint(const SeaPoint& p)
{
    // Going through 16 bits keeps the sign of a negative x out of the half that holds y: (-1, 2)
    // becomes 0x0002FFFF.
    return static_cast<std::uint16_t>(p.x) | std::uint32_t{static_cast<std::uint16_t>(p.y)} << 16;
}

SeaPoint UnpackPoint(std::uint32_t word)
{
    return SeaPoint{static_cast<std::int16_t>(word & 0xFFFF), static_cast<std::int16_t>(word >> 16)};
}

std::uint32_t NextRand()
{
    return static_cast<std::uint32_t>(NWin32::Rand());
}
} // namespace

void CUnwetter::Init(std::uint16_t slot, const std::uint32_t* arguments)
{
    const GameTime now = World::GetGameTime();
    stormKind = static_cast<std::uint8_t>(arguments[3] >> 16);
    strength = static_cast<std::uint16_t>(arguments[2] >> 16);
    // The low half of the word is a duration, counted from the game time at which Init runs.
    endTime = now + (arguments[2] & 0xFFFF);
    stormSpeed = static_cast<std::uint16_t>(arguments[3]);
    const SeaPoint start = UnpackPoint(arguments[0]);
    // The fraction 0x7FFF puts the storm just under the middle of its whole position: 5 becomes
    // 0x00057FFF. The shift is done unsigned so that a negative coordinate keeps its bits.
    x = FixedPoint16::FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(start.x) << 16 | 0x7FFF));
    y = FixedPoint16::FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(start.y) << 16 | 0x7FFF));
    index = slot;
    // A calm gets no route, and its second argument word is not read.
    if (stormKind == KindStorm)
    {
        CRoutePoints points;
        points.Append(start);
        points.Append(UnpackPoint(arguments[1]));
        SetRouteFromPoints(points);
    }
    // The position has to be set by now, because the list is kept in order of x and TickAtSea
    // relies on that.
    InsertSorted(&g_SeaList);
    shown = false;
}

std::uint32_t CUnwetter::GetSaveSize()
{
    // RecordSize covers the four fields Save writes ahead of the base part: 4+2+2+1 = 9.
    return RecordSize + static_cast<std::uint32_t>(SeaObject::GetSaveSize());
}

void CUnwetter::Save(CByteWriter& out) const
{
    out.U32(endTime);
    out.U16(strength);
    out.U16(stormSpeed);
    out.U8(stormKind);
    SeaObject::Save(out);
}

void CUnwetter::Load(CByteReader& in, std::uint32_t version)
{
    ReadRecordOrThrow(UnwetterSourceFile, UnwetterSection,
                      [&]
                      {
                          // Everything goes into locals first, so a throw here or in the base's
                          // Load leaves the storm's own fields untouched.
                          const std::uint32_t end = in.U32();
                          const std::uint16_t power = in.U16();
                          const std::uint16_t pace = in.U16();
                          const std::uint8_t kindRead = in.U8();
                          SeaObject::Load(in, version);
                          endTime = end;
                          strength = power;
                          stormSpeed = pace;
                          stormKind = kindRead;
                          // Makes the next tick announce the storm again if it is visible.
                          shown = false;
                      });
}

// When storms meet, the one that would end later survives, and so does a moving storm with an
// equal end time; a calm always gives way. The loser is only marked with end time 0, and its own
// tick winds it up.
void CUnwetter::HitByStorm(std::uint16_t stormIndex, std::uint32_t /*value*/)
{
    const CUnwetter* other = World::GetUnwetter(stormIndex);
    if (stormKind == KindStorm && other != nullptr && endTime >= other->endTime)
        return;
    endTime = 0;
}

void CUnwetter::Dissolve()
{
    // The signal needs the index, so it is sent before the deletion, and only if the chart was
    // told of the storm.
    if (shown)
        World::Signals().stormHidden.emit(index);
    World::DeleteUnwetter(index);
}

void CUnwetter::TickAtSea()
{
    // Signals go out on a change only, so each stormHidden here follows a stormShown.
    if (visible != shown)
    {
        shown = visible;
        if (shown)
            World::Signals().stormShown.emit(index);
        else
            World::Signals().stormHidden.emit(index);
    }
    const std::int32_t sx = WholeX(), sy = WholeY();
    auto inArea = [&](const SeaObject& o, std::int32_t& d2)
    {
        const std::int32_t ddx = o.WholeX() - sx, ddy = o.WholeY() - sy;
        d2 = ddx * ddx + ddy * ddy;
        // A circle with an open rim: at a distance of exactly 32, d2 is 1024 and the object is
        // outside.
        return ddy >= -Reach && ddy <= Reach && d2 < ReachSquared;
    };
    // Neighbours are gathered before any is acted on, so the walks do not depend on what a hit
    // changes. distances[i] belongs to area[i].
    std::vector<SeaObject*> area;
    std::vector<std::int32_t> distances;
    // The list ascends in x, so the walk can stop at the first object beyond reach.
    for (SeaObject* o = nextInList; o && o->WholeX() <= sx + Reach; o = o->nextInList)
    {
        std::int32_t d2 = 0;
        if (inArea(*o, d2))
            area.push_back(o), distances.push_back(d2);
    }
    // The element without a predecessor is the list head, not an object at sea, and is left out.
    for (SeaObject* o = prevInList; o && o->prevInList && o->WholeX() >= sx - Reach; o = o->prevInList)
    {
        std::int32_t d2 = 0;
        if (inArea(*o, d2))
            area.push_back(o), distances.push_back(d2);
    }
    if (stormKind == KindStorm)
    {
        // Damage falls with the squared distance, from full strength at the centre towards nothing
        // at the rim. Strength 1000 at distance 16 gives 1000 * (1024 - 256) >> 10 = 750.
        for (std::size_t i = 0; i < area.size(); ++i)
            area[i]->HitByStorm(
                index, std::uint32_t{strength} * static_cast<std::uint32_t>(ReachSquared - distances[i]) >> 10);
        if (shown && (sx != prevX || sy != prevY))
            World::Signals().stormMoved.emit(index);
    }
    else
    {
        for (auto it = area.rbegin(); it != area.rend(); ++it)
        {
            if ((*it)->IsKonvoi())
                (*it)->DampStep();
        }
    }
    if (endTime > World::GetGameTime())
        return;
    // A storm out of time that still has a route is set on its next route point and the rest is
    // cut off, so that it finishes through OnRouteEnd. With routeIndex 1 the points 0 and 1
    // remain.
    if (route != nullptr && routeIndex < route->Count())
    {
        const SeaPoint target = (*route)[routeIndex];
        PlaceAt(target.x, target.y);
        route->Truncate(routeIndex + 1);
        ForgetRouteStep();
        repeatRoute = false;
        return;
    }
    // Must stay the last step, as the object is deleted in it.
    Dissolve();
}

void IssueNewStorm(std::uint8_t kind)
{
    if (kind > CUnwetter::KindCalm)
        return;
    const GameTime now = World::GetGameTime();
    CommandRecord command;
    command.Reset();
    command.type = CmdAddStorm;
    // Between 1536 and 3583, which fits the low half of a3.
    const std::uint32_t duration = (NextRand() & 2047) + 1536;
    if (kind == CUnwetter::KindStorm)
    {
        // Lies between 65 and 164: 1310720 / 19968 and 3276770 / 19968, rounded down.
        const std::uint32_t pace = ((NextRand() & 65535) * 30 + 1310720) / 19968;
        // Drawn in a statement of its own, since C++ leaves the order of two calls within one sum
        // open and the masks differ. The power ends up between 500 and 3570.
        const std::uint32_t first = NextRand() & 2047;
        const std::uint32_t power = first + (NextRand() & 1023) + 500;
        const auto r = static_cast<std::uint16_t>(NextRand());
        const auto t = static_cast<std::uint16_t>(now & 65535);
        SeaPoint from{}, to{};
        // Both points come from the same two numbers in swapped order, so they can coincide; the
        // fixed end then gives the storm a course.
        NSeaWorld::Nav().RandomSeaPoint(from, r, t);
        NSeaWorld::Nav().RandomSeaPoint(to, t, r);
        if (from == to)
            to = SeaPoint{9718, 10};
        command.a1 = PackPoint(from);
        command.a2 = PackPoint(to);
        command.a3 = duration | power << 16;
        command.a4 = pace | std::uint32_t{kind} << 16;
    }
    else
    {
        SeaPoint at{};
        NSeaWorld::Nav().RandomSeaPoint(at, static_cast<std::uint16_t>(NextRand()), static_cast<std::uint16_t>(now));
        command.a1 = PackPoint(at);
        command.a2 = 0;
        command.a3 = duration | 100u << 16;
        command.a4 = 100u | std::uint32_t{kind} << 16;
    }
    IssueCommand(command);
}
