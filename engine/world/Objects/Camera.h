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
    static constexpr const char* kTypeText = ".?AVCCamera@@";

    // Copies are made under a parent only.
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;
    // The box from the three values: centre (0, 0, depth / 2), half extent (depth · t / aspect, depth · t,
    // depth / 2) with t the tangent of half the field of view.
    CCamera(const char* name, CTransformationNode* parent, const float& viewDepth, const float& aspectRatio,
            const float& fov);
    // The source's name (unless one is given), flags, box, crash handler and frustum values under a new parent.
    CCamera(const CCamera& source, CTransformationNode* parent, const char* name);
    // The 3D object of the element with its saved box, and the frustum of its "Frustum" child; a value that is
    // missing is 0, and such a camera sees nothing until Frustum gives it values.
    CCamera(CXMLINode& element, CTransformationNode* parent);

    // The flags argument is not used: the copy has the source's flags.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    // The box from the parent node, then the frustum's world planes.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object's attributes and box, then "Frustum" with the values that are not 0.
    void Save(CXMLONode& element) const override;

    // Whether the object can be seen: active, its world box meeting the camera's, and its box, turned as its
    // parent node turns it, in the frustum.
    virtual bool Cull(const CBase3DObject& object) const;
    // New frustum values, and the camera's box from them.
    virtual void Frustum(const float& viewDepth, const float& aspectRatio, const float& fov);
    virtual CFrustum* Frustum() const { return const_cast<CFrustum*>(&m_frustum); }

    // The inverse of the parent node's world matrix.
    void ViewMatrix(CMatrix4x4& out) const { m_frustum.ViewMatrix(out); }
    // The frustum's near plane: its product with a world position is minus the position's depth in front of it.
    const CVector& DistanceRecord() const { return m_frustum.Planes()[0]; }

    // Appends the world boxes of the visible objects of the tree in the frustum, with their clip codes in the top
    // bits of their flags; while the 3D renderer's occlusion culling is on, the tree nodes go in as well.
    void _CullTree(scratchvector<CBaseAABB*>& visible, const CAABBTree& node) const;
    // The same for a subtree that lies wholly inside: no further tests, the clip bits cleared.
    void _AddSubtree(scratchvector<CBaseAABB*>& visible, const CAABBTree& node) const;

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    // A frustum with a zero value keeps zero side planes, through which every box is outside.
    bool HasFrustum() const;

    CFrustum m_frustum;
};
