/*
 * Implements the common part of drawn objects: a counted reference to a collision mesh, a draw
 * priority and filters that pick lights by kind. Every path that stores a mesh takes a reference
 * from the resource manager, and the destructor, assignment and setter give one back. New code
 * that touches the mesh pointer must keep that balance.
 */
#include "Visible3DObject.h"

#include "BaseLight.h"
#include "GanSceneParser.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"

namespace
{
CResrcUserMesh* VisibleFetchMesh(const char* name)
{
    // The manager is looked up on each call and may be absent; the result is then null, just as
    // for a null name.
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!name || !manager)
        return nullptr;
    return static_cast<CResrcUserMesh*>(manager->GetResource(name, CResrcUserMesh::kTypeId, nullptr, false));
}

// Appends without clearing the output, so a caller can gather several kinds in one list. Null
// entries are skipped.
void VisibleIdentify(scratchvector<CBaseLight*>& out, const scratchvector<CBaseLight*>& lights, NGantrova::RTTI kind)
{
    for (CBaseLight* light : lights)
        if (light && light->WhoAreYou(kind))
            out.push_back(light);
}
} // namespace

CVisible3DObject::CVisible3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags,
                                   const CVector& center, const CVector& extent, const char* collisionObject)
    : CBase3DObject(name, parent, flags, center, extent)
{
    m_collisionObject = VisibleFetchMesh(collisionObject);
}

CVisible3DObject::CVisible3DObject(const CVisible3DObject& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name), m_collisionObject(source.m_collisionObject), m_priority(source.m_priority)
{
    // Source and copy both release the mesh when destroyed, so the copy needs a reference of its
    // own.
    if (m_collisionObject)
        CResrcManager::EngineManager()->AddRef(m_collisionObject);
}

CVisible3DObject::CVisible3DObject(const CVisible3DObject& source)
    : CBase3DObject(source), m_collisionObject(source.m_collisionObject), m_priority(source.m_priority)
{
    if (m_collisionObject)
        CResrcManager::EngineManager()->AddRef(m_collisionObject);
}

CVisible3DObject& CVisible3DObject::operator=(const CVisible3DObject& source)
{
    CBase3DObject::operator=(source);
    CResrcUserMesh* mesh = source.m_collisionObject;
    // With a count of 1, self-assignment goes 1, 2, 1; releasing first would reach 0 while the
    // mesh is still needed.
    if (mesh)
        CResrcManager::EngineManager()->AddRef(mesh);
    if (m_collisionObject)
        CResrcManager::EngineManager()->Release(m_collisionObject);
    m_collisionObject = mesh;
    m_priority = source.m_priority;
    return *this;
}

CVisible3DObject::CVisible3DObject(CXMLINode& element, CTransformationNode* parent) : CBase3DObject(element, parent, 0)
{
    element.ExactAttribute(m_priority, "Priority");
}

CVisible3DObject::~CVisible3DObject()
{
    // An object may be destroyed after the manager is gone, in which case there is nothing to give
    // the reference back to.
    if (m_collisionObject)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_collisionObject);
}

bool CVisible3DObject::WhoAreYou(NGantrova::RTTI kind) const
{
    // Tests its own kind, then asks the base, so the object answers to every kind up its chain.
    return kind == NGantrova::RTTI_VISIBLE3DOBJECT || CBase3DObject::WhoAreYou(kind);
}

void CVisible3DObject::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    element.AddAttribute("Priority", m_priority, 0);
}

void CVisible3DObject::CollisionObject(const char* name)
{
    // Fetching before releasing keeps the mesh referenced throughout when the same name is set
    // again.
    CResrcUserMesh* mesh = VisibleFetchMesh(name);
    if (m_collisionObject)
        CResrcManager::EngineManager()->Release(m_collisionObject);
    m_collisionObject = mesh;
}

void CVisible3DObject::_IdentifyDirLights(scratchvector<CBaseLight*>& out,
                                          const scratchvector<CBaseLight*>& lights) const
{
    VisibleIdentify(out, lights, NGantrova::RTTI_DIRECTIONALLIGHT);
}

void CVisible3DObject::_IdentifyPointLights(scratchvector<CBaseLight*>& out,
                                            const scratchvector<CBaseLight*>& lights) const
{
    VisibleIdentify(out, lights, NGantrova::RTTI_POINTLIGHT);
}

void CVisible3DObject::_IdentifySpotLights(scratchvector<CBaseLight*>& out,
                                           const scratchvector<CBaseLight*>& lights) const
{
    // A light that also answers the point light kind lands in both lists, so a caller using both
    // filters must expect it twice.
    VisibleIdentify(out, lights, NGantrova::RTTI_SPOTLIGHT);
}
