#pragma once

#include "Visible3DObject.h"

// A visible object that draws nothing: what the camera's walk and the box searches take, at the origin of its
// parent node with the extent given.
class CWorldTestObject : public CVisible3DObject
{
public:
    CWorldTestObject(const char* name, CTransformationNode* parent, const CVector& extent = CVector(1, 1, 1, 0))
        : CVisible3DObject(name, parent, 0, CVector(0, 0, 0, 1), extent, nullptr)
    {
    }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    unsigned _Render(const SRenderModifier&) const override { return 0; }
    unsigned _Render(const scratchvector<CBaseLight*>&, CFloat) const override { return 0; }
};
