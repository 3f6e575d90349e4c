#pragma once

#include "Base3DObject.h"

class CVisible3DObject;

// An object that changes how others are drawn: after a frame's objects are drawn, the 3D renderer hands it the
// objects it may touch.
class CBaseModifier : public CBase3DObject
{
public:
    // The 3D object's copy and assignment: a modifier adds no data.
    CBaseModifier(const CBaseModifier& source) = default;
    CBaseModifier& operator=(const CBaseModifier& source) = default;

    bool WhoAreYou(NGantrova::RTTI kind) const override;

    // Draws the modifier's pass over the objects; returns the primitives drawn.
    virtual unsigned Apply(unsigned count, CVisible3DObject* const* objects) = 0;

protected:
    using CBase3DObject::CBase3DObject;
};
