// Mission opcodes for time, world queries, routes and travel, hideouts and the world event queue.

#include "Ereignis.h"
#include "EreignisListe.h"
#include "FixedPoint16.h"
#include "FixedPoint32.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "NavData.h"
#include "RoutePoints.h"
#include "SeaPoint.h"
#include "SeaWorld.h"
#include "Stadt.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "UPReport.h"
#include "Verstecke.h"
#include "World.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace NMissionOpcodes
{
namespace
{
// The length of a normal tick at speed 0 in milliseconds: opcode 101 gives the game's own clock in that unit,
// the same on every machine, instead of a machine's frame clock.
constexpr std::uint32_t MillisecondsPerTick = 120;

// RandomListedTown draws from this list by a remainder of 26, so the array size and that number
// must change together. The ids have gaps: 7 and 11 to 20, for example, are not drawn.
constexpr std::int32_t TownList[26] = {0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 21, 22, 23,
                                       24, 27, 44, 45, 46, 47, 48, 50, 51, 52, 53, 54, 59};

// Callers test the full 32-bit operand here before they narrow it to a byte; without the test a
// town operand of 256 would turn into town 0.
bool IsWorldTown(std::int32_t town)
{
    return town >= 0 && town < World::GetTownCount();
}

// Keeps the low byte and extends its sign: 5 stays 5, 127 stays 127, 128 becomes -128 and 255
// becomes -1. A byte field that holds 255 therefore reaches the mission program as -1.
std::int32_t WorldSigned8(std::uint32_t value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// Seeds its own generator with the game time and leaves the shared one untouched. Two calls in the
// same tick with the same exclude give the same town. An exclude that is not in the list, such as
// -1, rejects nothing, so the first draw stands.
std::int32_t RandomListedTown(std::int32_t exclude)
{
    SimRandom random;
    random.Seed(World::GetGameTime());
    std::int32_t town = 0;
    do
        town = TownList[random.Next() % 26];
    while (town == exclude);
    return town;
}

// Ticks for a distance at a speed operand: s stands for s x 9984 / 65536 map units a tick; 0 counts as 1.
std::int32_t TravelTicks(std::int16_t distance, std::int32_t speed)
{
    // Negative speeds are raised to 1 as well, not just 0.
    const std::int32_t s = speed < 1 ? 1 : speed;
    // The product is taken unsigned because a large speed operand would overflow a signed
    // multiplication, which is undefined; unsigned it wraps. Speed 10 gives a raw rate of 99840.
    const std::int32_t rate = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * 9984u);
    return NMissionFixed::DivideByInt(NMissionFixed::Divide(NMissionFixed::FromInt16(distance), rate), 512);
}

// The ticks along the sea route between two points: only the whole part of each leg counts.
std::int32_t RouteTravelTicks(const std::int32_t* a)
{
    CRoutePoints ends;
    ends.Append(static_cast<std::int16_t>(a[0]), static_cast<std::int16_t>(a[1]));
    ends.Append(static_cast<std::int16_t>(a[2]), static_cast<std::int16_t>(a[3]));
    CRoutePoints* found = nullptr;
    NSeaWorld::Nav().FindRoute(ends, found);
    // Takes ownership of the route that FindRoute hands back, so it is deleted on return. When the
    // pointer is still null the loop below does not run and the sum stays 0.
    const std::unique_ptr<CRoutePoints> route(found);
    std::int32_t sum = 0;
    for (std::int32_t i = 1; route && i < route->Count(); ++i)
    {
        // The differences are 64 bits wide because their squares can exceed 32 bits: 50000 squared
        // is already 2500000000. The sum is then capped at INT32_MAX before it is narrowed for the
        // square root.
        const std::int64_t dx = (*route)[i].x - (*route)[i - 1].x;
        const std::int64_t dy = (*route)[i].y - (*route)[i - 1].y;
        // Each leg is cut to its whole part before it is added, not the total at the end. A leg of
        // (3, 4) adds 5; three legs of (1, 1) are 1.41 long each and add 3, where the uncut total
        // of 4.24 would give 4.
        sum += FixedPoint32::Sqrt(FixedPoint32::FromInt(static_cast<std::int32_t>(std::min<std::int64_t>(dx * dx + dy * dy, INT32_MAX)))).High();
    }
    return TravelTicks(static_cast<std::int16_t>(sum), a[4]);
}

// Follows the next links from the head of the event queue and gives the due time of the first
// game-end entry it meets, or 0 when the queue holds none.
std::int32_t GameEndTime()
{
    const CEreignisListe& queue = CEreignisListe::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = queue.GetHead(); const CEreignis* entry = queue.GetEntry(i); i = entry->next)
    {
        // A walk longer than the pool has entries must be going in a circle. Breaking off then
        // gives 0 instead of hanging the game.
        if (++steps > queue.GetPoolSize())
            break;
        if (entry->type == EREIGNIS_SPIELENDE)
            return static_cast<std::int32_t>(entry->due);
    }
    return 0;
}

// Reads the report chosen by a[0] into the six result operands a[1] to a[6].
Outcome Report(const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    // The results are set to -1 first, so that both early returns below leave defined values in
    // the program's variables.
    for (int i = 1; i <= 6; ++i)
        put(a[i], -1);
    // The range is tested on the whole operand, before the cast to a byte could fold 256 onto
    // report 0.
    if (a[0] < 0 || a[0] >= World::GetUPReportCount())
        return put;
    const CUPReport* report = World::GetUPReport(static_cast<std::uint8_t>(a[0]));
    if (report == nullptr)
        return put;
    // The convoy is read as a signed 16-bit number, so 65535 arrives as -1, and the byte fields go
    // through WorldSigned8 for the same reason. The reward keeps its full 32 bits.
    return put(a[1], static_cast<std::int16_t>(report->konvoi))(a[2], WorldSigned8(report->firstLevel))(
        a[3], WorldSigned8(report->secondLevel))(a[4], WorldSigned8(report->town))(
        a[5], static_cast<std::int32_t>(report->reward))(a[6], WorldSigned8(report->trader));
}

// Queues a mission event for the instance in slot and returns the entry's index as a signed 16-bit
// number, so an index of 65535 reads as -1. The payload holds the slot at byte 0, the repeats at
// byte 2 and the interval at byte 4; whoever delivers the event must read the same layout.
std::int32_t ScheduleEvent(std::uint16_t slot, std::int32_t time, std::int32_t repeats, std::int32_t interval)
{
    CEreignisListe& queue = CEreignisListe::Get();
    // An event scheduled from a due event for a time that has come waits for the next tick: a program that
    // schedules itself for now would otherwise run again and again in the same dispatch.
    GameTime due = static_cast<GameTime>(time);
    const GameTime now = World::GetGameTime();
    // With the clock at 500, a time of 480 or 500 becomes 501 during a dispatch. Outside a
    // dispatch the time is queued as given.
    if (queue.IsDispatching() && due <= now)
        due = now + 1;
    const std::uint16_t index = queue.AddGetIndex(due);
    if (CEreignis* entry = queue.GetEntry(index))
    {
        entry->type = EREIGNIS_MISSION_EVENT;
        entry->SetU16(0, slot);
        // One byte holds the repeats, so 255 is the highest count; 256 would be stored as 0.
        entry->SetU8(2, static_cast<std::uint8_t>(repeats));
        entry->SetU32(4, static_cast<std::uint32_t>(interval));
    }
    return static_cast<std::int16_t>(index);
}
// The sea-marker values P and Q of the mission rows: the trigger radius and the one convoy that may trigger it.
constexpr std::uint32_t MarkerWatchBits = 0x400100;

// A marker taken from the pool and set up by place; a marker that cannot be placed goes back to the pool, so that
// no reset marker stays active for the program to use.
template <class Place> std::int32_t NewMarker(std::uint16_t slot, std::uint32_t watch, Place place)
{
    const std::uint16_t index = World::AddSeamarker();
    CSeamarker* marker = World::GetSeamarker(index);
    if (marker == nullptr)
        return -1;
    if (!place(*marker))
    {
        World::RemoveSeamarker(index);
        return -1;
    }
    // The watch is added last, so a marker that failed to be placed never carries the instance's
    // slot back into the pool.
    marker->AddEventWatch(watch, slot);
    return static_cast<std::int16_t>(index);
}

// Puts a marker on the sea route between towns a[2] and a[3], at the position a[4] along it, for
// discoverer a[0] and convoy a[1] with radius a[5]. Gives -1 for a bad town, for a route without
// such a point, or when NewMarker fails.
std::int32_t MarkerOnRoute(std::uint16_t slot, const std::int32_t* a)
{
    if (!IsWorldTown(a[2]) || !IsWorldTown(a[3]))
        return -1;
    const CStadt* from = World::GetStadt(static_cast<std::uint8_t>(a[2]));
    const CStadt* to = World::GetStadt(static_cast<std::uint8_t>(a[3]));
    SeaPoint point;
    // The point is worked out before a marker is taken, so a failure here has nothing to give back
    // to the pool.
    if (!NSeaWorld::Nav().PointAlongRoute({from->WholeX(), from->WholeY()}, {to->WholeX(), to->WholeY()},
                                          static_cast<std::uint32_t>(a[4]), point))
        return -1;
    // Watches bit 0x100 alone, unlike the other marker opcodes, whose MarkerWatchBits also contain
    // 0x400000.
    return NewMarker(slot, 0x100,
                     [&](CSeamarker& m)
                     {
                         if (!m.Init(4, point.x, point.y, static_cast<std::uint32_t>(a[6])))
                             return false;
                         m.AddDiscoverer(static_cast<std::uint8_t>(a[0]));
                         m.targetConvoy = static_cast<std::uint16_t>(a[1]);
                         m.radius = static_cast<std::int16_t>(a[5]);
                         return true;
                     });
}
// Three draws of the shared generator whatever follows, so that every machine stays aligned.
Outcome WorldNewStorm(const Operands& x)
{
    const std::int32_t* a = x.a;
    SimRandom& random = SimRandom::GetWorld();
    // The value is not used, but the draw has to stay: dropping it would shift each later draw of
    // the shared generator.
    random.Next();
    // The mask leaves 0 to 127, so the duration lies between 120 and 247.
    const std::uint32_t duration = 120 + (random.Next() & 127);
    const std::uint32_t r = random.Next();
    const GameTime now = World::GetGameTime();
    SeaPoint start;
    SeaPoint end;
    // Both points come from the same two numbers in swapped order. When the low 16 bits of the
    // draw equal those of the game time, both calls get the same arguments, which is one way to
    // reach the equal case below.
    NSeaWorld::Nav().RandomSeaPoint(start, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(now));
    NSeaWorld::Nav().RandomSeaPoint(end, static_cast<std::uint16_t>(now), static_cast<std::uint16_t>(r));
    // A storm needs two different ends, so an end equal to the start is replaced by a fixed point.
    if (start == end)
        end = {9718, 10};
    // The third word carries a[2] in its upper half and the duration in its lower half: a[2] = 3
    // with duration 200 gives 0x000300C8. The duration never exceeds 247, so it cannot run into
    // the upper half.
    const std::uint32_t arguments[4] = {start.Pack(), end.Pack(),
                                        static_cast<std::uint32_t>(static_cast<std::uint16_t>(a[2])) << 16 | duration, 1};
    World::AddUnwetter(arguments);
    return Results(x)(a[0], start.x)(a[1], start.y);
}
} // namespace

// Runs one opcode of this group. The operands are read through a and the results written through
// put, at an operand position that differs from opcode to opcode. Markers, events and flags are
// tied to the calling instance by its slot. An opcode without a case gives Unknown.
Outcome WorldTime(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    const std::uint16_t slot = x.instance.slotId;
    switch (op)
    {
    case 100: return put(a[0], static_cast<std::int32_t>(World::GetGameTime()));
    // Tick 1000 gives 120000. The result stays positive up to tick 17895697; after that the 32-bit
    // value reads as negative.
    case 101: return put(a[0], static_cast<std::int32_t>(World::GetGameTime() * MillisecondsPerTick));
    case 411: return put(a[0], WorldSigned8(GameSetupTable::Chosen().difficulty));
    // The settings record of the difficulty is the chosen game set-up (16 bytes, its difficulty at byte 14);
    // its first byte is the era.
    case 398:
        return put(a[0], GameSetupTable::Chosen().era);
    case 399: return put(a[0], GameEndTime());
    case 198: return put(a[0], World::GetUPReportCount());
    case 199: return Report(x);
    // The world index beside the unique-pirate reports: the head of the world's kind-5 chain, the named pirates'
    // convoys (walked with opcode 237). The same on every machine, unlike the local trader.
    case 296:
        return put(a[0], static_cast<std::int16_t>(World::GetKind5Chain()));
    case 269: return put(a[1], World::GetStrongestPlayerShipClass());
    case 194: return put(a[1], RandomListedTown(a[0]));
    case 128:
    case 217:
        return put(a[3], IsWorldTown(a[0]) && IsWorldTown(a[1])
                             ? WorldSigned8(World::EstimateTravelDays(static_cast<std::uint8_t>(a[0]),
                                                                 static_cast<std::uint8_t>(a[1]),
                                                                 static_cast<std::uint16_t>(a[2])))
                             : -1);
    case 127:
        // A range that cannot hold a town gives none without a draw.
        return put(a[4], IsWorldTown(a[0]) && a[1] <= a[2]
                             ? WorldSigned8(World::PickTownByTravelDays(
                                   static_cast<std::uint8_t>(a[0]), static_cast<std::uint8_t>(a[1]),
                                   static_cast<std::uint8_t>(a[2]), static_cast<std::uint8_t>(a[3])))
                             : -1);
    case 272:
        return put(a[3], World::FindNearestTown(static_cast<std::int16_t>(a[0]), static_cast<std::int16_t>(a[1]),
                                                static_cast<std::int16_t>(a[2])));
    // Here a[0] to a[3] are the two points and a[4] is the speed; opcode 284 below takes towns and
    // their stored distance instead of searching a route.
    case 338: return put(a[5], RouteTravelTicks(a));
    case 284:
        if (!IsWorldTown(a[0]) || !IsWorldTown(a[1]))
            return put(a[3], -1);
        return put(a[3], TravelTicks(static_cast<std::int16_t>(World::GetTownDistance(static_cast<std::uint8_t>(a[0]),
                                                                                      static_cast<std::uint8_t>(a[1]))),
                                     a[2]));

    case 408:
    case 374:
    {
        const bool seven = op == 374;
        // Opcode 374 has no type operand, so its operands sit one place lower than those of 408.
        // Moving the pointer back by one lets both share the code below: v[1] is a[0] for 374 and
        // a[1] for 408. For 374, v[0] would lie in front of the array and must not be read.
        const std::int32_t* v = seven ? a - 1 : a;
        const std::int32_t result = NewMarker(slot, MarkerWatchBits,
                                              [&](CSeamarker& m)
                                              {
                                                  // The condition picks the fixed type 7 for opcode
                                                  // 374 without touching v[0].
                                                  if (!m.Init(static_cast<std::uint8_t>(seven ? 7 : v[0]),
                                                              static_cast<std::int16_t>(v[1]),
                                                              static_cast<std::int16_t>(v[2]),
                                                              static_cast<std::uint32_t>(v[3])))
                                                      return false;
                                                  m.radius = 15;
                                                  m.AddDiscoverer(CSeamarker::KnownToAll);
                                                  return true;
                                              });
        return put(seven ? a[3] : a[4], result);
    }
    case 378:
        return put(a[6], NewMarker(slot, MarkerWatchBits,
                                   [&](CSeamarker& m)
                                   {
                                       if (!m.Init(4, static_cast<std::int16_t>(a[2]), static_cast<std::int16_t>(a[3]),
                                                   static_cast<std::uint32_t>(a[5])))
                                           return false;
                                       m.radius = static_cast<std::int16_t>(a[4]);
                                       m.AddDiscoverer(static_cast<std::uint8_t>(a[0]));
                                       m.targetConvoy = static_cast<std::uint16_t>(a[1]);
                                       return true;
                                   }));
    case 215:
        return put(a[5], NewMarker(slot, MarkerWatchBits,
                                   [&](CSeamarker& m)
                                   {
                                       if (!m.PlaceAtHideout(4, static_cast<std::uint8_t>(a[2]),
                                                             static_cast<std::uint32_t>(a[4])))
                                           return false;
                                       m.radius = static_cast<std::int16_t>(a[0]);
                                       m.targetConvoy = static_cast<std::uint16_t>(a[1]);
                                       m.AddDiscoverer(static_cast<std::uint8_t>(a[0]));
                                       return true;
                                   }));
    case 218: return put(a[7], -1)(a[7], MarkerOnRoute(slot, a));
    case 376:
    {
        // The marker's `triggered`, set by its tick when a convoy reaches it.
        put(a[1], 0);
        // Tested before the cast to 16 bits, since 65536 would otherwise be taken for marker 0. A
        // bad index and an empty entry both leave the 0 written above.
        const CSeamarker* marker = a[0] >= 0 && a[0] < World::GetSeamarkerTableSize()
                                       ? World::GetSeamarker(static_cast<std::uint16_t>(a[0]))
                                       : nullptr;
        return marker && marker->triggered ? put(a[1], 1) : put;
    }
    case 216: World::RemoveSeamarker(static_cast<std::uint16_t>(a[0])); return put;
    // Gives the whole part of the marker's position; both results stay -1 when there is no such
    // marker.
    case 268:
    {
        put(a[1], -1)(a[2], -1);
        const CSeamarker* marker = a[0] >= 0 && a[0] < World::GetSeamarkerTableSize()
                                       ? World::GetSeamarker(static_cast<std::uint16_t>(a[0]))
                                       : nullptr;
        return marker ? put(a[1], marker->WholeX())(a[2], marker->WholeY()) : put;
    }
    // Takes one draw of the shared generator at each call, so it has to run at the same point on
    // every machine.
    case 213: return put(a[0], WorldSigned8(g_Verstecke.PickFreeHideout(SimRandom::GetWorld().Next())));
    case 214:
        return put(a[1], a[0] >= 0 && static_cast<std::uint32_t>(a[0]) < g_Verstecke.count
                             ? WorldSigned8(g_Verstecke.FindTownNear(static_cast<std::uint8_t>(a[0]), 150))
                             : -1);
    case 319:
    {
        put(a[1], -1)(a[2], -1);
        std::uint16_t hx = 0;
        std::uint16_t hy = 0;
        // The range test must come first: it guards the cast in the GetPosition call behind it.
        if (a[0] < 0 || static_cast<std::uint32_t>(a[0]) >= g_Verstecke.count ||
            !g_Verstecke.GetPosition(static_cast<std::uint8_t>(a[0]), hx, hy))
            return put;
        return put(a[1], static_cast<std::int16_t>(hx))(a[2], static_cast<std::int16_t>(hy));
    }

    case 326: return WorldNewStorm(x);
    case 102: return put(a[3], ScheduleEvent(slot, a[0], a[1], a[2]));
    // Opcodes 206 and 207 add and remove this instance as a world-wide listener for the event bits
    // in a[0].
    case 206: World::SetEntityFlags(static_cast<std::uint32_t>(a[0]), slot); return put;
    case 207: World::ClearEntityFlags(static_cast<std::uint32_t>(a[0]), slot); return put;
    default: return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
