/*
 * Keeps a light's colours and its device index, and sends them to the device only when needed. The
 * colour setters and Transform raise FLAG_MODIFIED, and _Upload clears it when it sends the
 * record. A derived Enable has three pieces to build on: _Describe starts the record, _ToWorld
 * brings positions and directions into world space, and _Upload sends the record and switches the
 * index on.
 */
#include "BaseLight.h"

#include "GanSceneParser.h"
#include "RenderDevice.h"
#include "TransformationNode.h"
#include "d3d8.h"

#include <atomic>
#include <cstring>

namespace
{
const CVector kLightDefaultAmbient(0, 0, 0, 0);
const CVector kLightDefaultDiffuse(1, 1, 1, 0);
const CVector kLightDefaultSpecular(1, 1, 1, 0);

// Indices are never given back: a destroyed light's index stays unused, and a copy takes a new one.
std::atomic<std::uint32_t> g_lightCounter{0};

D3DCOLORVALUE LightColour(const CVector& v)
{
    return {v.x, v.y, v.z, v.w};
}
} // namespace

// The modified mark is set from the start because the device has no record for this index yet;
// without it the first _Upload would only switch the index on.
CBaseLight::CBaseLight(const char* name, CTransformationNode* parent, std::uint32_t flags, const CVector& center,
                       const CVector& extent)
    : CBase3DObject(name, parent, flags | FLAG_MODIFIED, center, extent), m_ambient(kLightDefaultAmbient),
      m_diffuse(kLightDefaultDiffuse), m_specular(kLightDefaultSpecular), m_lightIndex(g_lightCounter++)
{
}

CBaseLight::CBaseLight(const CBaseLight& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name), m_ambient(source.m_ambient), m_diffuse(source.m_diffuse),
      m_specular(source.m_specular), m_lightIndex(g_lightCounter++)
{
}

CBaseLight::CBaseLight(CXMLINode& element, CTransformationNode* parent)
    : CBase3DObject(element, parent, 0), m_ambient(kLightDefaultAmbient), m_diffuse(kLightDefaultDiffuse),
      m_specular(kLightDefaultSpecular), m_lightIndex(g_lightCounter++)
{
    if (CXMLINode* colour = element.ExactNode("Color"))
        *colour >> m_ambient >> m_diffuse >> m_specular;
}

CBaseLight::~CBaseLight() = default;

std::uint32_t CBaseLight::_NextLightIndex()
{
    // Only reads the counter, so a light made later still takes this value. The indices handed out
    // so far lie below it.
    return g_lightCounter.load();
}

void CBaseLight::Transform()
{
    CBase3DObject::Transform();
    _Modified();
}

bool CBaseLight::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASELIGHT || CBase3DObject::WhoAreYou(kind);
}

void CBaseLight::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    // Colours a hair off the defaults would read back as them.
    if (CXMLONode::WrittenAlike(m_ambient, kLightDefaultAmbient) &&
        CXMLONode::WrittenAlike(m_diffuse, kLightDefaultDiffuse) &&
        CXMLONode::WrittenAlike(m_specular, kLightDefaultSpecular))
        return;
    // The order must match the constructor's reads: ambient, diffuse, specular.
    element.AddNode("Color") << m_ambient << "\r\n" << m_diffuse << "\r\n" << m_specular << "\r\n";
}

void CBaseLight::Ambient(const CVector& colour)
{
    // The old colour is not compared, so setting the same one again still costs an upload.
    m_ambient = colour;
    _Modified();
}

void CBaseLight::Diffuse(const CVector& colour)
{
    m_diffuse = colour;
    _Modified();
}

void CBaseLight::Specular(const CVector& colour)
{
    m_specular = colour;
    _Modified();
}

void CBaseLight::_Describe(D3DLIGHT8& light, int type) const
{
    // Position, direction, range and the other fields not set below stay zero until the caller
    // fills them.
    std::memset(&light, 0, sizeof light);
    light.Type = static_cast<D3DLIGHTTYPE>(type);
    light.Diffuse = LightColour(m_diffuse);
    light.Specular = LightColour(m_specular);
    light.Ambient = LightColour(m_ambient);
}

HRESULT CBaseLight::_Upload(const D3DLIGHT8& light)
{
    IDirect3DDevice8* device = RenderDevice();
    // The mark is left standing here, so the change is still sent once there is a device.
    if (!device)
        return D3DERR_INVALIDCALL;
    if (m_flags & FLAG_MODIFIED)
    {
        m_flags &= ~FLAG_MODIFIED;
        device->SetLight(m_lightIndex, &light);
    }
    // Needed even when nothing was sent: the index is switched off after drawing, while the device
    // keeps its record.
    return device->LightEnable(m_lightIndex, TRUE);
}

CVector CBaseLight::_ToWorld(const CVector& v) const
{
    if (!m_parent)
        return v;
    const D3DMATRIX& m = m_parent->FinalTrfm();
    float out[4];
    // The w decides whether the translation row counts. Under an unturned node at (5, 0, 0), the
    // direction (0, 0, 1, 0) stays as it is, while the point (0, 0, 1, 1) moves to (5, 0, 1, 1). A
    // scaled node changes a direction's length, as nothing is normalised here.
    for (int column = 0; column < 4; ++column)
        out[column] = v.x * m.m[0][column] + v.y * m.m[1][column] + v.z * m.m[2][column] + v.w * m.m[3][column];
    return CVector(out[0], out[1], out[2], out[3]);
}
