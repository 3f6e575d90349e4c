#pragma once

// One float, as the engine's interfaces pass scalars.
class CFloat
{
public:
    CFloat(float value = 0.0f) : m_value(value) {}
    operator float() const { return m_value; }

private:
    float m_value;
};
