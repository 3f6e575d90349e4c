#pragma once

#include <optional>

class CVector;
struct SCollisionTriangles;

// The distance from the ray's origin to the nearest triangle of the list that the ray meets from its front side,
// strictly inside the triangle and not behind the origin, in the space of the triangles; none when it meets none
// nearer than 1,000,000. The direction need not be of unit length: the distance is the length of the way to the
// hit, not the ray's parameter. A last group of fewer than three indices is no triangle.
std::optional<float> PickTriangles(const CVector& origin, const CVector& direction,
                                   const SCollisionTriangles& triangles);
