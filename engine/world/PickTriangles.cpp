/*
 * Finds how far along a ray the nearest front-facing triangle of an indexed mesh lies. Each
 * triangle's corners give a unit normal, which first rejects by facing and then places the hit on
 * the plane; three edge planes decide whether that hit is inside. The smallest distance wins, and
 * no hit gives an empty result. No state is kept between calls.
 */
#include "PickTriangles.h"

#include "Resrc3DObject.h"
#include "Vector.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Both the starting value and the limit: the comparisons are strict, so a hit this far away or
// farther counts as none.
constexpr float kPickNoDistance = 1000000.0f;

struct SPickPoint
{
    float x, y, z;
};

SPickPoint PickCorner(const SCollisionTriangles& triangles, std::uint16_t index)
{
    SPickPoint p;
    // The position must be the first three floats of each vertex. Copying the bytes puts no
    // alignment demand on the stride.
    std::memcpy(&p, static_cast<const std::uint8_t*>(triangles.vertices) + std::size_t(index) * triangles.stride,
                sizeof p);
    return p;
}

SPickPoint PickMinus(const SPickPoint& a, const SPickPoint& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SPickPoint PickCross(const SPickPoint& a, const SPickPoint& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float PickDot(const SPickPoint& a, const SPickPoint& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SPickPoint PickNormalized(const SPickPoint& a)
{
    // A zero vector divides 0 by 0 and gives NaN in every component, which the negated tests below
    // rely on.
    const float length = std::sqrt(PickDot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// The value of a plane through the point with the normal, at a homogeneous point.
float PickPlaneAt(const SPickPoint& normal, const SPickPoint& through, const CVector& at)
{
    return normal.x * at.x + normal.y * at.y + normal.z * at.z - PickDot(normal, through) * at.w;
}
} // namespace

std::optional<float> PickTriangles(const CVector& o, const CVector& d, const SCollisionTriangles& triangles)
{
    float nearest = kPickNoDistance;
    if (!triangles.indices || !triangles.vertices)
        return std::nullopt;
    const SPickPoint direction{d.x, d.y, d.z};
    // An incomplete triple at the end is left out: 7 indices give two triangles.
    for (std::uint32_t i = 0; i + 3 <= triangles.indexCount; i += 3)
    {
        const SPickPoint a = PickCorner(triangles, triangles.indices[i]);
        const SPickPoint b = PickCorner(triangles, triangles.indices[i + 1]);
        const SPickPoint c = PickCorner(triangles, triangles.indices[i + 2]);
        const SPickPoint n = PickNormalized(PickCross(PickMinus(b, a), PickMinus(c, a)));
        // Facing away, parallel, or no triangle at all (a normal of NaN).
        const float s = PickDot(n, direction);
        if (!(s < 0.0f))
            continue;
        // From the origin along (0, 0, 1) to the plane z = 5 facing back, s is -1 and the plane's
        // value is 5, so t is 5.
        const float t = -PickPlaneAt(n, a, o) / s;
        // Behind the origin is no hit: the ray starts where the player looks from.
        if (!(t >= 0.0f))
            continue;
        const CVector hit(o.x + t * d.x, o.y + t * d.y, o.z + t * d.z, o.w + t * d.w);
        const SPickPoint corners[3] = {a, b, c};
        bool inside = true;
        for (int edge = 0; edge < 3 && inside; ++edge)
        {
            const SPickPoint& start = corners[edge];
            const SPickPoint& end = corners[(edge + 1) % 3];
            // Edge cross normal points out of the triangle, so an inside point is negative for all
            // three edges. A hit exactly on an edge gives 0 and is a miss.
            const SPickPoint e = PickNormalized(PickCross(PickMinus(end, start), n));
            inside = PickPlaneAt(e, start, hit) < 0.0f;
        }
        if (!inside)
            continue;
        const float dx = hit.x - o.x, dy = hit.y - o.y, dz = hit.z - o.z, dw = hit.w - o.w;
        // Measured between the points and not taken from t, so the direction need not have unit
        // length.
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
        if (distance < nearest)
            nearest = distance;
    }
    if (nearest < kPickNoDistance)
        return nearest;
    return std::nullopt;
}
