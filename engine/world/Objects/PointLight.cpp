/*
 * Holds a light's displacement, range and three attenuation factors, and turns them into a
 * Direct3D light description. Enable fills the description through _DescribePoint and uploads it.
 * Constructors and Save share one set of defaults, so an attribute left out of a file reads back
 * as the value it had.
 */
#include "PointLight.h"

#include "GanSceneParser.h"
#include "TransformationNode.h"

#include <new>

namespace
{
const CVector kPointDefaultDisplacement(0, 0, 0, 0);
} // namespace

// With factors 1, 0 and 0 the attenuation 1 / (a0 + a1 * d + a2 * d * d) is 1 at every distance d,
// so a new light does not fade within its range.
CPointLight::CPointLight(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent)
    : CBaseLight(name, parent, 0, center, extent), m_displacement(kPointDefaultDisplacement), m_att0(1.0f),
      m_att1(0.0f), m_att2(0.0f), m_range(kMaxRange)
{
}

CPointLight::CPointLight(const CPointLight& source, CTransformationNode* parent, const char* name)
    : CBaseLight(source, parent, name), m_displacement(source.m_displacement), m_att0(source.m_att0),
      m_att1(source.m_att1), m_att2(source.m_att2), m_range(source.m_range)
{
}

CPointLight::CPointLight(CXMLINode& element, CTransformationNode* parent)
    : CBaseLight(element, parent), m_displacement(kPointDefaultDisplacement), m_att0(1.0f), m_att1(0.0f), m_att2(0.0f),
      m_range(kMaxRange)
{
    element.ExactAttribute(m_displacement, "Displacement")
        .ExactAttribute(m_att0, "Att0")
        .ExactAttribute(m_att1, "Att1")
        .ExactAttribute(m_att2, "Att2")
        .ExactAttribute(m_range, "Range");
}

IBaseObject* CPointLight::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CPointLight(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CPointLight::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_POINTLIGHT || CBaseLight::WhoAreYou(kind);
}

void CPointLight::Save(CXMLONode& element) const
{
    CBaseLight::Save(element);
    // Each default here must match the XML constructor's; changing one side alone would alter
    // lights whose attribute was left out.
    element.AddAttribute("Displacement", m_displacement, kPointDefaultDisplacement);
    element.AddAttribute("Att0", m_att0, CFloat(1.0f));
    element.AddAttribute("Att1", m_att1, CFloat(0.0f));
    element.AddAttribute("Att2", m_att2, CFloat(0.0f));
    element.AddAttribute("Range", m_range, CFloat(kMaxRange));
}

void CPointLight::Att0(const CFloat& value)
{
    // The value is stored before _Modified is called, and the other setters keep the same order.
    m_att0 = value;
    _Modified();
}

void CPointLight::Att1(const CFloat& value)
{
    m_att1 = value;
    _Modified();
}

void CPointLight::Att2(const CFloat& value)
{
    m_att2 = value;
    _Modified();
}

void CPointLight::Displacement(const CVector& value)
{
    m_displacement = value;
    _Modified();
}

void CPointLight::Range(const CFloat& value)
{
    m_range = value;
    _Modified();
}

void CPointLight::_DescribePoint(D3DLIGHT8& light, int type) const
{
    // Enable passes the structure uninitialised, so the fields not set below rest on this call.
    _Describe(light, type);
    // The displacement is turned into world axes before it is added: a world centre of (10, 0, 5)
    // and a turned displacement of (0, 2, 0) put the light at (10, 2, 5).
    const CVector moved = _ToWorld(m_displacement);
    light.Position = {m_worldBox.center.x + moved.x, m_worldBox.center.y + moved.y, m_worldBox.center.z + moved.z};
    light.Range = m_range;
    light.Attenuation0 = m_att0;
    light.Attenuation1 = m_att1;
    light.Attenuation2 = m_att2;
}

HRESULT CPointLight::Enable()
{
    D3DLIGHT8 light;
    _DescribePoint(light, D3DLIGHT_POINT);
    return _Upload(light);
}
