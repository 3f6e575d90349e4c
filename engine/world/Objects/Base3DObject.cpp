#include "Base3DObject.h"

#include "TransformationNode.h"
#include "WorldManager.h"

#include <cmath>

CBase3DObject::CBase3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags, const CVector& center,
                             const CVector& extent)
    : CBaseObject(name, parent, flags), m_center(center), m_extent(extent),
      m_worldBox(static_cast<CBase3DObject*>(this))
{
    if (CWorldManager* world = CWorldManager::Current())
        ++world->m_objectCount;
}

CBase3DObject::~CBase3DObject()
{
    // A box still filed in a tree would leave the tree pointing at freed memory.
    m_worldBox.Remove();
    if (CWorldManager* world = CWorldManager::Current())
        --world->m_objectCount;
}

void CBase3DObject::Transform()
{
    if (!m_parent)
    {
        m_worldBox.center = CVector(m_center.x, m_center.y, m_center.z, 1.0f);
        m_worldBox.extent = CVector(m_extent.x, m_extent.y, m_extent.z, 0.0f);
        return;
    }
    const D3DMATRIX& w = m_parent->FinalTrfm();
    const CVector& c = m_center;
    m_worldBox.center = CVector(c.x * w.m[0][0] + c.y * w.m[1][0] + c.z * w.m[2][0] + w.m[3][0],
                                c.x * w.m[0][1] + c.y * w.m[1][1] + c.z * w.m[2][1] + w.m[3][1],
                                c.x * w.m[0][2] + c.y * w.m[1][2] + c.z * w.m[2][2] + w.m[3][2], 1.0f);
    float half[3];
    for (int axis = 0; axis < 3; ++axis)
        half[axis] = std::fabs(w.m[0][axis]) * m_extent.x + std::fabs(w.m[1][axis]) * m_extent.y +
                     std::fabs(w.m[2][axis]) * m_extent.z;
    m_worldBox.extent = CVector(half[0], half[1], half[2], 0.0f);
}

bool CBase3DObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASE3DOBJECT || CBaseObject::WhoAreYou(kind);
}
