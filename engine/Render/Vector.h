#pragma once

// The engine's four-float vector (x, y, z, w): points, directions, box centres and half extents.
class CVector
{
public:
    CVector() = default;
    CVector(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
