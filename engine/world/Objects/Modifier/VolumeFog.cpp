/*
 * Keeps a fog box in the scene as a modifier whose pass adds no faces, and manages the counted
 * texture handle that goes with it.
 */
#include "VolumeFog.h"

#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "TransformationNode.h"

#include <new>

CVolumeFog::CVolumeFog(const char* name, CTransformationNode* parent)
    : CBaseModifier(name, parent, 0, CVector(0, 0, 0, 1), CVector(0, 0, 0, 0))
{
}

CVolumeFog::CVolumeFog(CXMLINode& element, CTransformationNode* parent) : CBaseModifier(element, parent, 0)
{
}

// The texture stays null here, so two objects never release one reference.
CVolumeFog::CVolumeFog(const CVolumeFog& source, CTransformationNode* parent, const char* name)
    : CBaseModifier(source, parent, name)
{
}

CVolumeFog::~CVolumeFog()
{
    // Without an engine manager there is nothing to hand the reference back to.
    if (m_texture)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_texture);
}

IBaseObject* CVolumeFog::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CVolumeFog(*this, static_cast<CTransformationNode*>(parent), name);
}

unsigned CVolumeFog::Apply(unsigned, CVisible3DObject* const*)
{
    if (!m_texture)
        return 0;
    // A resource without its device texture is pinged before the texture is bound.
    if (!m_texture->Texture().Get())
        m_texture->Ping();
    _SetProjectedTexture(m_texture->Texture().Get());
    _ResetProjectedTexture();
    return 0;
}
