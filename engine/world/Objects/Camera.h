#pragma once

#include "Base3DObject.h"
#include "Frustum.h"
#include "Matrix4x4.h"
#include "ScratchVector.h"

class CAABBTree;

// A 3D object with a view frustum, looking along its parent node's z axis. Its box encloses the frustum, so far
// objects are rejected with a box test before the exact one.
class CCamera : public CBase3DObject
{
public:
    CCamera(const char* name, CTransformationNode* parent, const float& viewDepth, const float& aspectRatio,
            const float& fov);

    // The box from the parent node, then the frustum's world planes.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;

    CFrustum* Frustum() { return &m_frustum; }
    const CFrustum* Frustum() const { return &m_frustum; }
    // The inverse of the parent node's world matrix.
    void ViewMatrix(CMatrix4x4& out) const { m_frustum.ViewMatrix(out); }
    // The frustum's near plane: its product with a world position is minus the position's depth in front of it.
    const CVector& DistanceRecord() const { return m_frustum.Planes()[0]; }

    // Appends the world boxes of the visible objects of the tree in the frustum, with their clip codes in the top
    // bits of their flags; while the 3D renderer's occlusion culling is on, the tree nodes go in as well.
    void _CullTree(scratchvector<CBaseAABB*>& visible, const CAABBTree& node) const;
    // The same for a subtree that lies wholly inside: no further tests, the clip bits cleared.
    void _AddSubtree(scratchvector<CBaseAABB*>& visible, const CAABBTree& node) const;

private:
    CFrustum m_frustum;
};
