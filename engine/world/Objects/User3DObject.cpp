/*
 * Implements a visible object that hands both of its draw calls to a render function supplied by
 * the client. Collision mesh, priority and flags stay with the visible base, so these methods add
 * only the function pointer and the class's own kind.
 */
#include "User3DObject.h"

#include "TransformationNode.h"

#include <new>

CUser3DObject::CUser3DObject(const char* name, CTransformationNode* parent, const CVector& center,
                             const CVector& extent, const char* collisionObject)
    : CVisible3DObject(name, parent, 0, center, extent, collisionObject)
{
}

CUser3DObject::CUser3DObject(const CUser3DObject& source, CTransformationNode* parent, const char* name)
    : CVisible3DObject(source, parent, name), m_renderFunction(source.m_renderFunction)
{
}

// The element carries no render function, so the pointer keeps its null default and the object
// draws nothing until one is set.
CUser3DObject::CUser3DObject(CXMLINode& element, CTransformationNode* parent) : CVisible3DObject(element, parent) {}

CUser3DObject::~CUser3DObject() = default;

IBaseObject* CUser3DObject::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    // A failed allocation yields null instead of throwing, so callers must check the result. The
    // cast is unchecked: the parent has to be a CTransformationNode.
    return new (std::nothrow) CUser3DObject(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CUser3DObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_USER3DOBJECT || CVisible3DObject::WhoAreYou(kind);
}

void CUser3DObject::Save(CXMLONode& element) const
{
    CVisible3DObject::Save(element);
}

unsigned CUser3DObject::_Render(const SRenderModifier& modifier) const
{
    return m_renderFunction ? m_renderFunction->Render(modifier) : 0;
}

unsigned CUser3DObject::_Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const
{
    if (!m_renderFunction)
        return 0;
    // The list is passed as a pointer to its first element plus a count.
    return m_renderFunction->Render(lights.begin(), static_cast<unsigned>(lights.size()), detail);
}
