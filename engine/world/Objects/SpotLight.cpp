/*
 * Adds a cone and a direction to the point light. The values come from the constructor, from a
 * copied light or from XML, the setters report changes through _Modified, and Enable turns the
 * whole into a Direct3D light and uploads it. The direction is stored relative to the parent node
 * and is taken to world space only in Enable.
 */
#include "SpotLight.h"

#include "GanSceneParser.h"
#include "TransformationNode.h"

#include <new>

namespace
{
// Straight down; the w of 0 marks a direction, not a point.
const CVector kSpotDefaultDirection(0, -1, 0, 0);
} // namespace

CSpotLight::CSpotLight(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent)
    : CPointLight(name, parent, center, extent), m_falloff(1.0f), m_phi(kDefaultPhi), m_theta(kDefaultTheta),
      m_direction(kSpotDefaultDirection)
{
}

CSpotLight::CSpotLight(const CSpotLight& source, CTransformationNode* parent, const char* name)
    : CPointLight(source, parent, name), m_falloff(source.m_falloff), m_phi(source.m_phi), m_theta(source.m_theta),
      m_direction(source.m_direction)
{
}

CSpotLight::CSpotLight(CXMLINode& element, CTransformationNode* parent)
    : CPointLight(element, parent), m_falloff(1.0f), m_phi(kDefaultPhi), m_theta(kDefaultTheta),
      m_direction(kSpotDefaultDirection)
{
    // The defaults are set beforehand, so that an attribute the element lacks can leave its member
    // at a usable value.
    element.ExactAttribute(m_direction, "Direction")
        .ExactAttribute(m_falloff, "Falloff")
        .ExactAttribute(m_phi, "Phi")
        .ExactAttribute(m_theta, "Theta");
}

IBaseObject* CSpotLight::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CSpotLight(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CSpotLight::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_SPOTLIGHT || CPointLight::WhoAreYou(kind);
}

void CSpotLight::Save(CXMLONode& element) const
{
    CPointLight::Save(element);
    // The defaults passed here have to equal those of the XML constructor, or a value left out on
    // saving would load as a different one.
    element.AddAttribute("Direction", m_direction, kSpotDefaultDirection);
    element.AddAttribute("Falloff", m_falloff, CFloat(1.0f));
    element.AddAttribute("Phi", m_phi, CFloat(kDefaultPhi));
    element.AddAttribute("Theta", m_theta, CFloat(kDefaultTheta));
}

void CSpotLight::Direction(const CVector& value)
{
    m_direction = value;
    _Modified();
}

void CSpotLight::Falloff(const CFloat& value)
{
    m_falloff = value;
    _Modified();
}

void CSpotLight::Phi(const CFloat& value)
{
    m_phi = value;
    _Modified();
}

void CSpotLight::Theta(const CFloat& value)
{
    m_theta = value;
    _Modified();
}

HRESULT CSpotLight::Enable()
{
    D3DLIGHT8 light;
    // Has to come first: light starts uninitialised, and the spot's own fields are added
    // afterwards.
    _DescribePoint(light, D3DLIGHT_SPOT);
    const CVector direction = _ToWorld(m_direction);
    light.Direction = {direction.x, direction.y, direction.z};
    light.Falloff = m_falloff;
    // Direct3D takes both angles in radians, Theta for the inner cone from 0 to Phi and Phi for
    // the outer one up to pi.
    light.Theta = m_theta;
    light.Phi = m_phi;
    return _Upload(light);
}
