/*
 * Manages the hand-kept storage of a route and the edits made to it: growing, inserting, removing
 * repeats, trimming the end, saving and loading. Free leaves count and capacity as they were, so a
 * route without storage is recognised by its null data, and Count() then answers 0. Code that may
 * meet such a route has to ask Count(), not the count field.
 */
#include "RoutePoints.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FixedPoint16.h"
#include "FixedPoint32.h"
#include "SeaMap.h"

#include <algorithm>
#include <vector>

namespace
{
const char* const RoutePointsSourceFile = "Simulation\\RoutePoints";
const char* const RoutePointsSection = "Routenpunkte";
} // namespace

CRoutePoints::CRoutePoints(std::int32_t n)
{
    if (n > 0)
    {
        data = new SeaPoint[n];
        capacity = n;
    }
}

CRoutePoints::CRoutePoints(const CRoutePoints& other)
{
    // The member initialisers have already set data to null, so the delete in Assign has nothing
    // to free.
    Assign(other);
}

CRoutePoints& CRoutePoints::operator=(const CRoutePoints& other)
{
    Assign(other);
    return *this;
}

CRoutePoints::~CRoutePoints()
{
    delete[] data;
}

void CRoutePoints::Free()
{
    delete[] data;
    data = nullptr;
}

void CRoutePoints::Clear()
{
    Free();
    count = 0;
    capacity = 0;
}

void CRoutePoints::Reserve(std::int32_t newCapacity)
{
    SeaPoint* grown = newCapacity > 0 ? new SeaPoint[newCapacity] : nullptr;
    // Taken before data is replaced, since Count() depends on it. A capacity below the count drops
    // the points at the end.
    const std::int32_t kept = std::min(Count(), newCapacity);
    if (data)
    {
        std::copy(data, data + kept, grown);
    }
    delete[] data;
    data = grown;
    capacity = newCapacity;
    count = kept;
}

void CRoutePoints::Append(SeaPoint p)
{
    if (!data || count >= capacity)
    {
        // After Free the old capacity is stale, so growth starts again from 0; a full array of 32
        // goes to 64.
        Reserve((data ? capacity : 0) + 32);
    }
    data[count++] = p;
}

void CRoutePoints::InsertAt(std::int32_t index, SeaPoint p)
{
    if (index < 0)
    {
        index = 0;
    }
    // A route without storage has Count() 0 and ends up here too, so the shift below always has
    // data to work on.
    if (index >= Count())
    {
        Append(p);
        return;
    }
    if (count >= capacity)
    {
        Reserve(capacity + 16);
    }
    // The ranges overlap, so the copy runs from the back: inserting at 1 of 3 points moves point 2
    // to 3, then 1 to 2.
    std::copy_backward(data + index, data + count, data + count + 1);
    data[index] = p;
    ++count;
}

void CRoutePoints::Truncate(std::int32_t n)
{
    count = std::clamp(n, 0, capacity);
}

void CRoutePoints::ShrinkToFit()
{
    if (Count() < capacity)
    {
        Reserve(Count());
    }
}

void CRoutePoints::RemoveConsecutiveDuplicates()
{
    // This value lies off the map, so a first point on the map differs from it and is kept.
    SeaPoint before{-1, -1};
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < Count(); ++i)
    {
        if (!(data[i] == before))
        {
            // Compacts in place, which works because kept never passes i. Only neighbours are
            // compared: A, A, B, A becomes A, B, A.
            data[kept++] = data[i];
        }
        before = data[i];
    }
    if (data)
    {
        count = kept;
    }
}

void CRoutePoints::Reverse()
{
    if (data)
    {
        std::reverse(data, data + count);
    }
}

void CRoutePoints::Assign(const CRoutePoints& other)
{
    if (&other == this)
    {
        return;
    }
    delete[] data;
    data = nullptr;
    count = other.count;
    capacity = other.capacity;
    if (other.data && capacity > 0)
    {
        data = new SeaPoint[capacity];
        std::copy(other.data, other.data + std::min(count, capacity), data);
    }
}

// Shortens the route by distance, measured back from its end. Points up to keepIndex are neither
// removed nor moved. For (0,0), (10,0), (14,0) and distance 9, the last segment of 4 is dropped, 5
// remain, and (10,0) moves by 5/10 of its segment to (5,0).
void CRoutePoints::TrimEnd(std::uint8_t distance, std::uint8_t keepIndex)
{
    // 16.16 throughout: the points lie on the map, so a segment's squared length fits 32 bits and its length,
    // the distance left and their ratio fit 16.16.
    FixedPoint16 remaining = FixedPoint16::FromInt(distance);
    while (Count() > 0 && count - 1 > keepIndex)
    {
        SeaPoint& last = data[count - 1];
        const SeaPoint before = data[count - 2];
        const std::int32_t ex = before.x - last.x;
        const std::int32_t ey = before.y - last.y;
        const FixedPoint16 length = FixedPoint32::Sqrt(FixedPoint32::FromInt(ex * ex + ey * ey)).ToFixedPoint16();
        // With equal lengths the last point is not dropped but moved onto its predecessor.
        if (length < remaining)
        {
            --count;
            remaining = FixedPoint16::FromRaw(remaining.Raw() - length.Raw());
            continue;
        }
        // A point on top of its predecessor with nothing left to trim stays where it is.
        if (length.Raw() != 0)
        {
            const FixedPoint32 ratio = FixedPoint32::FromFixedPoint16(FixedPoint16::Div(remaining, length));
            last.x = static_cast<std::int16_t>(last.x + FixedPoint32::MulInt(ratio, ex).ToInt());
            last.y = static_cast<std::int16_t>(last.y + FixedPoint32::MulInt(ratio, ey).ToInt());
        }
        break;
    }
}

void CRoutePoints::Save(CByteWriter& w) const
{
    w.U32(static_cast<std::uint32_t>(Count()));
    for (std::int32_t i = 0; i < Count(); ++i)
    {
        w.U32(data[i].Pack());
    }
}

void CRoutePoints::Load(CByteReader& r, std::uint32_t /*version*/)
{
    const std::uint32_t n = r.U32();
    r.Require(static_cast<std::size_t>(n) * 4);
    // Points are read aside and checked first, so a refused route leaves the present one
    // unchanged.
    std::vector<SeaPoint> points(n);
    for (SeaPoint& p : points)
    {
        p = SeaPoint::Unpack(r.U32());
        // No route of the game leaves the map, and the route arithmetic relies on that.
        if (p.x < 0 || p.x >= SeaMapWidth || p.y < 0 || p.y >= SeaMapHeight)
            throw CExeptInfo(RoutePointsSourceFile, RoutePointsSection);
    }
    Clear();
    if (n > 0)
    {
        data = new SeaPoint[n];
        capacity = static_cast<std::int32_t>(n);
        std::copy(points.begin(), points.end(), data);
        count = capacity;
    }
}
