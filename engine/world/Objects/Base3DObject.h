#pragma once

#include "AABBTree.h"
#include "BaseObject.h"
#include "Vector.h"

// An object with a box in its own space and a world box that takes part in the world's box tree. Every one that
// is made counts in the current world manager's number of 3D objects, which sizes the box-tree queries.
class CBase3DObject : public CBaseObject
{
public:
    ~CBase3DObject() override;

    // The world box from the object's box and the parent node's world matrix.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;

    const CBaseAABB& _AABB() const { return m_worldBox; }
    CBaseAABB& _AABB() { return m_worldBox; }
    const CVector& _Center() const { return m_center; }
    void _Center(const CVector& center) { m_center = center; }
    const CVector& _SpcExt() const { return m_extent; }
    void _SpcExt(const CVector& extent) { m_extent = extent; }

protected:
    CBase3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags,
                  const CVector& center = CVector(0, 0, 0, 1), const CVector& extent = CVector(1, 1, 1, 0));

    CVector m_center;
    CVector m_extent;
    CBaseAABB m_worldBox;
};
