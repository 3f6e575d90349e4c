#pragma once

#include "Base3DObject.h"
#include "d3d8.h"

class CVisible3DObject;
class IDirect3DBaseTexture8;

// An object that changes how others are drawn: after a frame's objects are drawn, the 3D renderer hands it the
// objects it may touch, and it draws them once more with an extra texture.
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

    // Stage 0 takes the texture with clamped addressing, and only texels with some alpha are drawn.
    static void _SetProjectedTexture(IDirect3DBaseTexture8* texture);
    // The world matrix of the object's parent node, the identity without one.
    static const D3DMATRIX& _ParentWorld(const CBaseObject& object);
    // Stage 0 without a texture, wrapping again, and the alpha test off.
    static void _ResetProjectedTexture();
};
