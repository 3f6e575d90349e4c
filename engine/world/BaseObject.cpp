#include "BaseObject.h"

#include "TransformationNode.h"

CBaseObject::CBaseObject(const char* name, CTransformationNode* parent, std::uint32_t flags)
    : m_name(name), m_flags(flags), m_parent(parent)
{
    if (!parent)
        return;
    CBaseObject** link = &parent->m_firstObject;
    while (*link)
        link = &(*link)->m_next;
    *link = this;
}

CBaseObject::~CBaseObject()
{
    if (!m_parent)
        return;
    for (CBaseObject** link = &m_parent->m_firstObject; *link; link = &(*link)->m_next)
        if (*link == this)
        {
            *link = m_next;
            break;
        }
}

bool CBaseObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEOBJECT;
}
