#pragma once

// A rotation as four floats (x, y, z, w), laid out as CVector; the identity unless given.
class CQuaternion
{
public:
    CQuaternion() = default;
    CQuaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};
