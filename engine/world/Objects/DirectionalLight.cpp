/*
 * Implements a light whose rays run along one direction, stored in the parent node's frame.
 * Construction and XML loading both start from the same default, straight down the y axis, and
 * saving compares against it. The direction is turned into world space only in Enable, which fills
 * a Direct3D light record and uploads it, so a parent node that has turned since is followed at
 * the next Enable.
 */
#include "DirectionalLight.h"

#include "GanSceneParser.h"
#include "TransformationNode.h"

#include <new>

namespace
{
const CVector kDirectionalDefaultDirection(0, -1, 0, 0);
} // namespace

CDirectionalLight::CDirectionalLight(const char* name, CTransformationNode* parent, const CVector& center,
                                     const CVector& extent)
    : CBaseLight(name, parent, 0, center, extent), m_direction(kDirectionalDefaultDirection)
{
}

CDirectionalLight::CDirectionalLight(const CDirectionalLight& source, CTransformationNode* parent, const char* name)
    : CBaseLight(source, parent, name), m_direction(source.m_direction)
{
}

CDirectionalLight::CDirectionalLight(CXMLINode& element, CTransformationNode* parent)
    : CBaseLight(element, parent), m_direction(kDirectionalDefaultDirection)
{
    element.ExactAttribute(m_direction, "Direction");
}

IBaseObject* CDirectionalLight::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    // A failed allocation gives null instead of an exception, so callers have to test the result.
    return new (std::nothrow) CDirectionalLight(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CDirectionalLight::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_DIRECTIONALLIGHT || CBaseLight::WhoAreYou(kind);
}

void CDirectionalLight::Save(CXMLONode& element) const
{
    CBaseLight::Save(element);
    // Passing the default lets an unchanged direction be left out of the file.
    element.AddAttribute("Direction", m_direction, kDirectionalDefaultDirection);
}

void CDirectionalLight::Direction(const CVector& direction)
{
    m_direction = direction;
    _Modified();
}

HRESULT CDirectionalLight::Enable()
{
    D3DLIGHT8 light;
    _Describe(light, D3DLIGHT_DIRECTIONAL);
    const CVector direction = _ToWorld(m_direction);
    light.Direction = {direction.x, direction.y, direction.z};
    return _Upload(light);
}
