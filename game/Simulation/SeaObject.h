#pragma once

#include "FixedPoint16.h"
#include "SeaPoint.h"

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;
class CRoutePoints;

// One mission instance's interest in the events of a sea object.
struct SeaEventWatch
{
    std::uint32_t mask = 0;
    std::uint16_t instance = 65535;
    SeaEventWatch* next = nullptr;
};

// Everything with a place on the sea chart: position, step, route and the links of the two x-sorted lists.
class SeaObject
{
public:
    SeaObject() = default;
    SeaObject(const SeaObject&) = delete;
    SeaObject& operator=(const SeaObject&) = delete;
    virtual ~SeaObject();

    virtual void MarkVisible() { visible = true; }
    virtual void TickInHarbour() = 0;
    // The speed of the next leg; the leg keeps its low 16 bits.
    virtual std::int32_t GetSpeed() = 0;
    virtual void HitByStorm(std::uint16_t stormIndex, std::uint32_t value) = 0;
    virtual bool IsKonvoi() const = 0;
    // Whether this is one of the game's convoys, without the virtual call: a convoy's look at its neighbours asks
    // it of every object within sight on every tick. IsKonvoi also answers for stand-ins.
    bool IsGameConvoy() const { return m_gameConvoyState != nullptr; }
    // Whether a step at sea would do nothing: the walk of the sea list passes the object by.
    bool RestsAtSea() const { return route == nullptr && m_restsWithoutRoute; }
    virtual void TickAtSea() = 0;
    virtual void OnRouteEnd() = 0;

    // Lists
    void Unlink();
    void InsertSorted(SeaObject* anchor);
    bool CheckNearby() const;

    // Mission event watches: at most this many instances watch one object.
    static constexpr std::size_t MaxEventWatches = 255;
    void AddEventWatch(std::uint32_t mask, std::uint16_t instance);
    void RemoveEventWatch(std::uint32_t mask, std::uint16_t instance);
    void ClearEventWatches();

    // Persistence
    std::size_t GetSaveSize();
    void Save(CByteWriter& w) const;
    void Load(CByteReader& r, std::uint32_t version);

    // Routes
    void SetHeading(std::int16_t tx, std::int16_t ty);
    void MoveAlongRoute();
    void SetRoute(CRoutePoints& points);
    void SetRouteFromPoints(CRoutePoints& points);
    void TrimRouteEnd(std::uint8_t distance);
    void DampStep();
    void AvoidStorm(std::uint16_t stormIndex);
    void StopMoving();
    void RecomputeRoute(bool dropRoute);
    void SetInterceptRoute(const SeaObject& target);
    void SetPatrolCircle(std::int16_t cx, std::int16_t cy, std::int16_t radius);

    std::int16_t WholeX() const { return x.IntPart(); }
    std::int16_t WholeY() const { return y.IntPart(); }
    SeaPoint WholePosition() const { return SeaPoint{x.IntPart(), y.IntPart()}; }
    // Places the object on a whole point with the fraction of a freshly placed object.
    void PlaceAt(std::int16_t px, std::int16_t py);
    void DeleteRoute();
    // To be called after the points of the route are changed in place: the step of each tick reads the point
    // it sails for from its own note of it, made while the route and its index stay as they were.
    void ForgetRouteStep() { stepRoute = nullptr; }
    // A loaded town-to-town route is not written with its points; it is searched again once the towns and the
    // navigation data of the load are in place.
    void SearchLoadedRoute();

    // First, beside the virtual table pointer: a list walk reads the two for every object, and one cache line
    // then serves both.
    // The successor as a list walk sees it: the same as nextInList except during a walk, where it stays as it
    // was when the walk began.
    SeaObject* walkNext = nullptr;
    // Beside the successor, so that the walk of the sea list can pass an object at rest without a second cache
    // line.
    CRoutePoints* route = nullptr;
    std::uint8_t eventWatchCount = 0;
    std::uint8_t fromTown = 255;
    std::uint8_t toTown = 255;

protected:
    // An object whose step at sea does nothing while it has no route (a town): the walk passes it by.
    bool m_restsWithoutRoute = false;

public:
    // Read freely; changed only by the list operations, which keep walkNext with them.
    SeaObject* nextInList = nullptr;
    SeaObject* prevInList = nullptr;
    SeaEventWatch* eventWatches = nullptr;
    FixedPoint16 x;
    FixedPoint16 y;
    std::int16_t prevX = 0;
    std::int16_t prevY = 0;
    FixedPoint16 dx;
    FixedPoint16 dy;
    std::uint16_t speed = 0;
    std::uint16_t effectiveSpeed = 0;
    std::uint8_t heading = 0;
    bool routeOwned = false;
    std::uint16_t routeWord = 0;
    std::uint16_t routeIndex = 0;
    bool routeToSearch = false;
    bool visible = false;
    bool repeatRoute = false;
    bool closeLoop = false;

protected:
    // For the convoy class alone, with its state byte.
    explicit SeaObject(const std::uint8_t& gameConvoyState) : m_gameConvoyState(&gameConvoyState) {}

    // Steps each object of a list from first on, so that a step may move its own object within the list, or take
    // it out, without the walk losing its way.
    // Step is called with each object; it is a template so that the step of the sea list is a plain call.
    template <class Step> static void StepEach(SeaObject* first, Step step);

private:
    // A game convoy's own state byte, which the step at sea reads of every convoy on every tick without asking
    // the world; nullptr for every other object.
    const std::uint8_t* m_gameConvoyState = nullptr;
    // Whether the link changed during a walk, so that walkNext is to be brought up to date when it ends.
    bool m_walkNoteStale = false;
    // The route's point at routeIndex, noted for stepRoute and stepIndex: every tick of every object at sea asks
    // for it, and the route and its storage are two more cache lines each time.
    const CRoutePoints* stepRoute = nullptr;
    std::uint16_t stepIndex = 0;
    SeaPoint stepTarget;

    bool HasRouteStepNote() const { return stepRoute == route && stepIndex == routeIndex; }
    // The rare parts of a step along the route, kept out of the step: noting the point the step sails for (false
    // when the route has ended), the snap onto it when the step went past, and the turn to the next point there.
    [[gnu::noinline]] bool NoteRouteStep();
    [[gnu::noinline]] void SnapToStepTarget(SeaPoint t, bool overshotX);
    [[gnu::noinline]] void PassStepTarget();
    void SetNextInList(SeaObject* next);
    // Asked after every step of every object at sea, which mostly keeps its place: that much is asked inline.
    void MoveInListUntilOrdered(bool towardLarger)
    {
        if (towardLarger ? nextInList && nextInList->x < x : prevInList && prevInList->prevInList && x < prevInList->x)
            MoveInListWhileOutOfOrder(towardLarger);
    }
    void MoveInListWhileOutOfOrder(bool towardLarger);
    bool RoutePointsAreWritten() const;
};

// Sea current at a whole point: two 16.16 values in -1..1.
void CurrentAt(std::int32_t x, std::int32_t y, FixedPoint16& cx, FixedPoint16& cy);

// Water for the fine test, or the whole position of a town.
bool IsPassable(std::int16_t x, std::int16_t y);

// Convoy indexes of the visible convoys of the sea list with xMin <= whole x <= xMax; the caller frees *out.
std::uint32_t CollectSeaObjectIdsInRange(std::uint16_t*& out, std::int16_t xMin, std::int16_t xMax);

// Placement helpers for new objects.
void PickRandomTownTarget(SeaPoint& point, std::uint8_t r, std::uint8_t nation, bool preferNear);
void PickWaterPointOnCircle(SeaPoint& point, std::int16_t avoidX, std::int16_t avoidY, std::uint8_t r);
SeaPoint RandomPointOnTownRoute(std::uint32_t r);
SeaPoint RandomPointOnNationRoute(std::uint32_t r, std::uint32_t nationMask);
void FindFreeWaterSpotNear(std::int16_t& outX, std::int16_t& outY, const SeaObject& object);
