/*
 * Sets up, transforms and saves the parentless top node, whose world matrix needs no parent's.
 */
#include "WorldRoot.h"

#include "GanSceneParser.h"

CWorldRoot::CWorldRoot()
{
    Name("WorldRoot");
}

void CWorldRoot::Transform()
{
    const bool localIdentity = m_flags & FLAG_LOCAL_IDENTITY;
    CMatrix4x3::MultiplyAffine(m_local, m_pivot, m_world);
    // The local matrix is used up before the objects run, so one that an object sets on the root
    // during the loop lasts until the next pass.
    if ((m_flags & FLAG_DYNAMIC) && !localIdentity)
    {
        m_local.SetIdentity();
        m_flags |= FLAG_LOCAL_IDENTITY;
    }
    for (CBaseObject* object = m_firstObject; object; object = object->_NextObj())
        if (object->_IsActive())
            object->Transform();
}

void CWorldRoot::Save(CXMLONode& element) const
{
    CXMLONode& attached = element.AddNode("AttachedObjects");
    element.AddAttribute("Type", kTypeText, "");
    element.AddAttribute("Flags", static_cast<unsigned>(m_flags), 0u);
    for (const CBaseObject* object = m_firstObject; object; object = object->_NextObj())
        object->Save(attached.AddNode("Object"));
}
