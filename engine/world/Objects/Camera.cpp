#include "Camera.h"

#include "AABBTree.h"
#include "Renderer3D.h"
#include "TransformationNode.h"

#include <cmath>

namespace
{
// The two boxes overlap on every axis.
bool CameraBoxesMeet(const CBaseAABB& a, const CBaseAABB& b)
{
    const CVector& ca = a.Center();
    const CVector& cb = b.Center();
    const CVector& ea = a.SpcExt();
    const CVector& eb = b.SpcExt();
    return std::fabs(ca.x - cb.x) < ea.x + eb.x && std::fabs(ca.y - cb.y) < ea.y + eb.y &&
           std::fabs(ca.z - cb.z) < ea.z + eb.z;
}

bool CameraCollectsTreeNodes()
{
    const CRenderer3D* renderer = CRenderer3D::Current();
    return renderer && (renderer->RenderFlags() & CRenderer3D::RENDER_OCCLUSION) != 0;
}

// Active, a visible object and not hidden.
const CBase3DObject* CameraCandidate(const CBaseAABB& box)
{
    const auto* object = static_cast<const CBase3DObject*>(box.UserData());
    if (!object || !object->_IsActive() || !object->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT) ||
        (object->_Flags() & CBaseObject::FLAG_HIDDEN))
        return nullptr;
    return object;
}
} // namespace

CCamera::CCamera(const char* name, CTransformationNode* parent, const float& viewDepth, const float& aspectRatio,
                 const float& fov)
    : CBase3DObject(name, parent, 0), m_frustum(this, viewDepth, fov, aspectRatio)
{
    m_center = CVector(0.0f, 0.0f, viewDepth * 0.5f, 1.0f);
    m_frustum.Extent(m_extent);
}

// The camera's box never goes to the moved boxes: a camera is not filed in the tree it culls.
void CCamera::Transform()
{
    _AdjustAABB();
    m_frustum.Update();
}

bool CCamera::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_CAMERA || CBase3DObject::WhoAreYou(kind);
}

void CCamera::_CullTree(scratchvector<CBaseAABB*>& visible, const CAABBTree& node) const
{
    if (CameraCollectsTreeNodes())
    {
        node.occluded = false;
        visible.push_back(const_cast<CAABBTree*>(&node));
    }
    for (CBaseAABB* box = node.Next(); box; box = box->Next())
    {
        const CBase3DObject* found = CameraCandidate(*box);
        if (!found || !CameraBoxesMeet(*box, m_worldBox))
            continue;
        auto* object = const_cast<CBase3DObject*>(found);
        const CVector& e = object->_SpcExt();
        const CTransformationNode* parent = object->_ParentNode();
        static const CMatrix4x4 identity;
        const D3DMATRIX& w = parent ? parent->FinalTrfm() : identity;
        const CVector a(w.m[0][0] * e.x, w.m[0][1] * e.x, w.m[0][2] * e.x, w.m[0][3] * e.x);
        const CVector b(w.m[1][0] * e.y, w.m[1][1] * e.y, w.m[1][2] * e.y, w.m[1][3] * e.y);
        const CVector c(w.m[2][0] * e.z, w.m[2][1] * e.z, w.m[2][2] * e.z, w.m[2][3] * e.z);
        const std::uint32_t code = m_frustum.ClassifyBox(box->Center(), a, b, c);
        if (code == 0)
            continue;
        box->occluded = false;
        object->m_flags = code | (object->m_flags & ~FLAG_CLIP_MASK);
        visible.push_back(box);
    }
    for (const CAABBTree* child : {node.Left(), node.Right()})
    {
        if (!child || !CameraBoxesMeet(*child, m_worldBox))
            continue;
        const CVector& e = child->SpcExt();
        const std::uint32_t code =
            m_frustum.ClassifyBox(child->Center(), CVector(e.x, 0, 0, 0), CVector(0, e.y, 0, 0), CVector(0, 0, e.z, 0));
        if (code == 0x40000000u)
            _AddSubtree(visible, *child);
        else if (code != 0)
            _CullTree(visible, *child);
    }
}

void CCamera::_AddSubtree(scratchvector<CBaseAABB*>& visible, const CAABBTree& node) const
{
    if (CameraCollectsTreeNodes())
    {
        node.occluded = false;
        visible.push_back(const_cast<CAABBTree*>(&node));
    }
    for (CBaseAABB* box = node.Next(); box; box = box->Next())
    {
        const CBase3DObject* found = CameraCandidate(*box);
        if (!found)
            continue;
        box->occluded = false;
        auto* object = const_cast<CBase3DObject*>(found);
        object->m_flags &= ~FLAG_CLIP_MASK;
        visible.push_back(box);
    }
    for (const CAABBTree* child : {node.Left(), node.Right()})
        if (child)
            _AddSubtree(visible, *child);
}
