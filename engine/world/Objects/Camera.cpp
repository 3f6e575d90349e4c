/*
 * Finds the objects a camera sees by walking the box tree. Each box first faces a cheap overlap
 * test with the camera's world box, and only those that pass go to the frustum. Objects that
 * survive get their clip bits written into their flags and their boxes appended to the visible
 * list. Transform has to run after the node moves or the frustum changes, because the walk reads
 * the world box it refreshes.
 */
#include "Camera.h"

#include "AABBTree.h"
#include "GanSceneParser.h"
#include "Renderer3D.h"
#include "TransformationNode.h"

#include <cmath>

namespace
{
// The two boxes overlap on every axis.
bool CameraBoxesMeet(const CBaseAABB& a, const CBaseAABB& b)
{
    // The comparison is strict, so boxes that merely touch do not meet: centres 3 apart with half
    // extents 1 and 2 give 3 < 3, which fails.
    const CVector& ca = a.Center();
    const CVector& cb = b.Center();
    const CVector& ea = a.SpcExt();
    const CVector& eb = b.SpcExt();
    return std::fabs(ca.x - cb.x) < ea.x + eb.x && std::fabs(ca.y - cb.y) < ea.y + eb.y &&
           std::fabs(ca.z - cb.z) < ea.z + eb.z;
}

bool CameraCollectsTreeNodes()
{
    // With occlusion on, tree nodes join the visible list beside the objects, so its reader must
    // expect both.
    const CRenderer3D* renderer = CRenderer3D::Current();
    return renderer && (renderer->RenderFlags() & CRenderer3D::RENDER_OCCLUSION) != 0;
}

// Active, a visible object and not hidden.
const CBase3DObject* CameraCandidate(const CBaseAABB& box)
{
    // The cast holds because the constructors store the address as a CBase3DObject pointer;
    // storing any other type there would break it.
    const auto* object = static_cast<const CBase3DObject*>(box.UserData());
    if (!object || !object->_IsActive() || !object->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT) ||
        (object->_Flags() & CBaseObject::FLAG_HIDDEN))
        return nullptr;
    return object;
}

// The object's box as its parent node turns it: the three half axes, each a basis row scaled by the extent.
void CameraHalfAxes(const CBase3DObject& object, CVector axes[3])
{
    static const CMatrix4x4 identity;
    const CTransformationNode* parent = object._ParentNode();
    const D3DMATRIX& w = parent ? parent->FinalTrfm() : identity;
    const CVector& e = object._SpcExt();
    const float scale[3] = {e.x, e.y, e.z};
    for (int row = 0; row < 3; ++row)
        axes[row] = CVector(w.m[row][0] * scale[row], w.m[row][1] * scale[row], w.m[row][2] * scale[row],
                            w.m[row][3] * scale[row]);
}

CVector CameraCenter(float viewDepth)
{
    // Halfway along the view direction: a view depth of 100 gives (0, 0, 50, 1). The w of 1 makes
    // the box follow the node's position.
    return CVector(0.0f, 0.0f, viewDepth * 0.5f, 1.0f);
}
} // namespace

CCamera::CCamera(const char* name, CTransformationNode* parent, const float& viewDepth, const float& aspectRatio,
                 const float& fov)
    : CBase3DObject(name, parent, 0, CameraCenter(viewDepth)), m_frustum(this, viewDepth, fov, aspectRatio)
{
    m_frustum.Extent(m_extent);
}

CCamera::CCamera(const CCamera& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name), m_frustum(this, source.m_frustum)
{
}

CCamera::CCamera(CXMLINode& element, CTransformationNode* parent)
    : CBase3DObject(element, parent, 0), m_frustum(this, element)
{
}

IBaseObject* CCamera::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    // The parent is cast down unchecked, so it must really be a CTransformationNode. The flags are
    // ignored.
    return static_cast<CBaseObject*>(new CCamera(*this, static_cast<CTransformationNode*>(parent), name));
}

void CCamera::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    m_frustum.Save(element);
}

bool CCamera::HasFrustum() const
{
    return m_frustum.ViewDepth() != 0.0f && m_frustum.AspectRatio() != 0.0f && m_frustum.FOV() != 0.0f;
}

// The walk of the tree finds nothing through a frustum without values; the single test agrees with it.
bool CCamera::Cull(const CBase3DObject& object) const
{
    // Cheapest tests first. Unlike the tree walk, this neither asks for the object's kind or
    // hidden flag nor writes its clip bits.
    if (!object._IsActive() || !HasFrustum() || !CameraBoxesMeet(object._AABB(), m_worldBox))
        return false;
    CVector axes[3];
    CameraHalfAxes(object, axes);
    return m_frustum.TestBox(object._AABB().Center(), axes[0], axes[1], axes[2]);
}

void CCamera::Frustum(const float& viewDepth, const float& aspectRatio, const float& fov)
{
    // The frustum takes the field of view before the aspect ratio, the reverse of this method. All
    // three are floats, so a mix-up would compile. The world box follows at the next Transform.
    m_frustum.Parameters(viewDepth, fov, aspectRatio);
    m_center = CameraCenter(viewDepth);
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
    // The node's own box was judged by the caller, but that settles nothing for the objects filed
    // at it, so each is tested with its turned half axes.
    for (CBaseAABB* box = node.Next(); box; box = box->Next())
    {
        const CBase3DObject* found = CameraCandidate(*box);
        if (!found || !CameraBoxesMeet(*box, m_worldBox))
            continue;
        auto* object = const_cast<CBase3DObject*>(found);
        CVector axes[3];
        CameraHalfAxes(*object, axes);
        const std::uint32_t code = m_frustum.ClassifyBox(box->Center(), axes[0], axes[1], axes[2]);
        if (code == 0)
            continue;
        box->occluded = false;
        // The old clip bits are replaced and the other flags kept. The object holds one result at
        // a time, so culling with a second camera overwrites the first's.
        object->m_flags = code | (object->m_flags & ~FLAG_CLIP_MASK);
        visible.push_back(box);
    }
    for (const CAABBTree* child : {node.Left(), node.Right()})
    {
        if (!child || !CameraBoxesMeet(*child, m_worldBox))
            continue;
        const CVector& e = child->SpcExt();
        // Tree boxes are aligned with the world axes, so their half axes are just the extent's
        // components, with no matrix involved.
        const std::uint32_t code =
            m_frustum.ClassifyBox(child->Center(), CVector(e.x, 0, 0, 0), CVector(0, e.y, 0, 0), CVector(0, 0, e.z, 0));
        // This exact code takes the whole branch in without further frustum tests; 0 drops the
        // branch, and any other code means its contents must be tested one by one.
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
        // Frustum tests are skipped here, but the box says nothing about being active, hidden or
        // visible in kind, so this check stays.
        const CBase3DObject* found = CameraCandidate(*box);
        if (!found)
            continue;
        box->occluded = false;
        auto* object = const_cast<CBase3DObject*>(found);
        // No code is worked out on this path, so bits left by an earlier walk have to be cleared.
        object->m_flags &= ~FLAG_CLIP_MASK;
        visible.push_back(box);
    }
    for (const CAABBTree* child : {node.Left(), node.Right()})
        if (child)
            _AddSubtree(visible, *child);
}
