#include "Visible3DObject.h"

#include "ResrcManager.h"
#include "ResrcUserMesh.h"

CVisible3DObject::CVisible3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags,
                                   const CVector& center, const CVector& extent, const char* collisionObject)
    : CBase3DObject(name, parent, flags, center, extent)
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (collisionObject && manager)
        m_collisionObject = static_cast<CResrcUserMesh*>(
            manager->GetResource(collisionObject, CResrcUserMesh::kTypeId, nullptr, false));
}

CVisible3DObject::~CVisible3DObject()
{
    if (m_collisionObject)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_collisionObject);
}

bool CVisible3DObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_VISIBLE3DOBJECT || CBase3DObject::WhoAreYou(kind);
}
