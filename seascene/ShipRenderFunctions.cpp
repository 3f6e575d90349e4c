#include "ShipRenderFunctions.h"

#include "Float.h"
#include "ITransformationNode.h"
#include "Matrix4x3.h"
#include "NotBuiltYet.h"
#include "ShipRecord.h"
#include "StageDefaults.h"

#include <cmath>

namespace
{
// The ship type whose lids never close fully.
constexpr int kAjarLidType = 9;
constexpr float kBarrelStart = 2.4f;
constexpr float kLidHeight = 2.625f;

struct SCanonVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct SEdgePoint
{
    float x, y, u, v;
};

// Two triangles of a quad facing up between a near and a far edge, each running from z low to z high:
// (near low, near high, far low), (near high, far high, far low).
SCanonVertex* CanonQuad(SCanonVertex* out, const SEdgePoint& nearLow, const SEdgePoint& nearHigh,
                        const SEdgePoint& farLow, const SEdgePoint& farHigh, float zLow, float zHigh)
{
    auto put = [&](const SEdgePoint& p, float z) { *out++ = {p.x, p.y, z, 0.0f, 1.0f, 0.0f, p.u, p.v}; };
    put(nearLow, zLow);
    put(nearHigh, zHigh);
    put(farLow, zLow);
    put(nearHigh, zHigh);
    put(farHigh, zHigh);
    put(farLow, zLow);
    return out;
}
} // namespace

CShipCanonRenderFunktion::CShipCanonRenderFunktion()
{
    for (int k = 0; k < 12; ++k)
    {
        const float a = (static_cast<float>(k) / 12.0f) * 3.141f / 2.0f - 1.2566371f;
        m_lidArc[k][0] = 6.0f * std::cos(a);
        m_lidArc[k][1] = 6.0f * std::sin(a);
    }
}

CShipCanonRenderFunktion::~CShipCanonRenderFunktion()
{
    if (m_buffer)
        m_buffer->Release();
}

unsigned CShipCanonRenderFunktion::Render(const SRenderModifier&)
{
    return 0;
}

void CShipCanonRenderFunktion::BuildCannons()
{
    throw CNotBuiltYet("CShipCanonRenderFunktion::BuildCannons");
}

void CShipCanonRenderFunktion::RemoveCannons(unsigned, unsigned)
{
    throw CNotBuiltYet("CShipCanonRenderFunktion::RemoveCannons");
}

void CShipCanonRenderFunktion::CreateVertexBuffer(IDirect3DDevice8* device)
{
    if (m_buffer)
        m_buffer->Release();
    m_buffer = nullptr;
    m_device = device;
    if (FAILED(device->CreateVertexBuffer(kCanons * kVerticesPerCanon * kVertexSize, D3DUSAGE_WRITEONLY, kVertexFormat,
                                          D3DPOOL_MANAGED, &m_buffer)))
        m_buffer = nullptr;
}

void CShipCanonRenderFunktion::BuildGeometry()
{
    if (geometryBuilt || !m_buffer)
        return;
    BYTE* data = nullptr;
    if (FAILED(m_buffer->Lock(0, 0, &data, 0)))
        return;
    auto* out = reinterpret_cast<SCanonVertex*>(data);
    SCanonVertex* const first = out;
    for (const CCanon& canon : cannons)
    {
        if (!canon.present)
            continue;
        const float x = canon.position[0];
        const float y = canon.position[1];
        const float z = canon.position[2];
        const float s = canon.state;
        const bool right = canon.side != 0;
        if (s > kBarrelStart)
        {
            const float h = s - kBarrelStart < kBarrelStart ? s - kBarrelStart : kBarrelStart;
            const float nearX = right ? x - 2.5f * h : x - 2.5f * (h + kBarrelStart);
            const float farX = right ? x + 2.5f * (kBarrelStart - h) : x + 2.5f * h;
            const float uLow = right ? 0.232421875f : 0.22265625f;
            const float uHigh = right ? 0.22265625f : 0.232421875f;
            const float vNear = right ? 0.314453125f : 0.373046875f;
            const float vFar = right ? 0.373046875f : 0.314453125f;
            out = CanonQuad(out, {nearX, y, uLow, vNear}, {nearX, y, uHigh, vNear}, {farX, y, uLow, vFar},
                            {farX, y, uHigh, vFar}, z - 1.35f, z + 1.35f);
        }
        float p = s < 0.0f ? 0.0f : s > kBarrelStart ? kBarrelStart : s;
        if (record && record->type == kAjarLidType && p < 0.25f)
            p = 0.25f;
        const float* arc = m_lidArc[static_cast<int>(p / 2.45f * 12.0f)];
        const float hingeY = y + kLidHeight;
        const float uLow = right ? 0.443359375f : 0.416015625f;
        const float uHigh = right ? 0.416015625f : 0.443359375f;
        const SEdgePoint freeLow{right ? x - arc[0] : x + arc[0], hingeY + arc[1], uLow, 0.0f};
        const SEdgePoint freeHigh{freeLow.x, freeLow.y, uHigh, 0.0f};
        const SEdgePoint hingeLow{x, hingeY, uLow, 0.029296875f};
        const SEdgePoint hingeHigh{x, hingeY, uHigh, 0.029296875f};
        if (right)
            out = CanonQuad(out, freeLow, freeHigh, hingeLow, hingeHigh, z - 3.0f, z + 3.0f);
        else
            out = CanonQuad(out, hingeLow, hingeHigh, freeLow, freeHigh, z - 3.0f, z + 3.0f);
    }
    m_triangles = static_cast<int>(out - first) / 3;
    geometryBuilt = true;
    m_buffer->Unlock();
}

unsigned CShipCanonRenderFunktion::Render(CBaseLight* const*, unsigned, CFloat detail)
{
    if (!(static_cast<float>(detail) < kMaxDetail) || !m_buffer)
        return 0;
    BuildGeometry();
    if (m_triangles <= 0)
        return 0;
    IDirect3DDevice8* d = m_device;
    d->SetTransform(D3DTS_WORLD, &shipNode->FinalTrfm());
    d->SetTexture(0, cannonTexture);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 127);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetVertexShader(kVertexFormat);
    d->SetStreamSource(0, m_buffer, kVertexSize);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_triangles));
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    RestoreStageDefaults(d, 0);
    return static_cast<unsigned>(m_triangles);
}

CShipSailRenderFunktion::CShipSailRenderFunktion() = default;

CShipSailRenderFunktion::~CShipSailRenderFunktion()
{
    ReleaseBuffers();
}

void CShipSailRenderFunktion::ReleaseBuffers()
{
    if (m_indices)
        m_indices->Release();
    if (m_sailVertices)
        m_sailVertices->Release();
    if (m_flagVertices)
        m_flagVertices->Release();
    m_indices = nullptr;
    m_sailVertices = nullptr;
    m_flagVertices = nullptr;
}

void CShipSailRenderFunktion::SetDevice(IDirect3DDevice8* device, SShipRecord* record)
{
    ReleaseBuffers();
    m_device = device;
    m_record = nullptr;
    if (FAILED(device->CreateIndexBuffer(kSailIndexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &m_indices)))
    {
        m_indices = nullptr;
        return;
    }
    if (FAILED(device->CreateVertexBuffer(kSailVertexBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED,
                                          &m_sailVertices)))
    {
        m_sailVertices = nullptr;
        return;
    }
    if (FAILED(device->CreateVertexBuffer(kFlagVertexBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED,
                                          &m_flagVertices)))
    {
        m_flagVertices = nullptr;
        return;
    }
    m_record = record;
}

unsigned CShipSailRenderFunktion::Render(const SRenderModifier&)
{
    return 0;
}

unsigned CShipSailRenderFunktion::Render(CBaseLight* const*, unsigned, CFloat)
{
    throw CNotBuiltYet("CShipSailRenderFunktion::Render");
}
