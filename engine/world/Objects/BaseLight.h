#pragma once

#include "Base3DObject.h"

// The base of every light; the 3D renderer hands lights to the objects their boxes meet.
class CBaseLight : public CBase3DObject
{
public:
    bool WhoAreYou(NGantrova::RTTI kind) const override;

protected:
    using CBase3DObject::CBase3DObject;
};
