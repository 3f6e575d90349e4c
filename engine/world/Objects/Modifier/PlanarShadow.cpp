/*
 * Draws shadows by flattening the casters onto a plane and multiplying what lies behind them by a
 * grey. Update collects the casters and Apply draws each of them once per light, so the plane must
 * be set and Update called before Apply has anything useful to draw. Apply changes many device
 * states and writes fixed defaults back on the normal and the throwing path alike.
 */
#include "PlanarShadow.h"

#include "BaseLight.h"
#include "DirectionalLight.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"

#include <cmath>
#include <new>

CPlanarShadow::CPlanarShadow(const char* name, CTransformationNode* parent, const CVector& center,
                             const CVector& extent)
    : CBaseShadow(name, parent, center, extent)
{
}

CPlanarShadow::CPlanarShadow(CXMLINode& element, CTransformationNode* parent) : CBaseShadow(element, parent) {}

// The caster list is not copied, so the copy draws nothing until its own Update.
CPlanarShadow::CPlanarShadow(const CPlanarShadow& source, CTransformationNode* parent, const char* name)
    : CBaseShadow(source, parent, name), m_plane(source.m_plane)
{
}

CPlanarShadow::~CPlanarShadow() = default;

IBaseObject* CPlanarShadow::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    // Returns null when memory runs out; an exception from the constructor still reaches the
    // caller.
    return new (std::nothrow) CPlanarShadow(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CPlanarShadow::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_PLANARSHADOW || CBaseShadow::WhoAreYou(kind);
}

void CPlanarShadow::Update(const CVisible3DObject*)
{
    _FindCasters(m_casters);
}

// Builds d·I − p·l from the negated plane p and the unit light direction l, with d their dot
// product. Plane (0, 1, 0, 0) and light (3, −4, 0) give l = (0.6, −0.8, 0) and d = 0.8; the point
// (0, 4, 0, 1) becomes (2.4, 0, 0, 0.8), which is (3, 0, 0) after the division by w. The resulting
// w is d times the old one, hence positive when the light runs against the normal.
void CPlanarShadow::_ShadowMatrix(const CVector& plane, const CVector& light, CMatrix4x4& out)
{
    const float p[4] = {-plane.x, -plane.y, -plane.z, -plane.w};
    float l[4] = {light.x, light.y, light.z, 0.0f};
    const float length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2] + l[3] * l[3]);
    // A zero vector is not divided; d and the whole matrix then come out as zero.
    if (length > 0.0f)
        for (float& c : l)
            c /= length;
    const float d = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = (i == j ? d : 0.0f) - p[i] * l[j];
}

unsigned CPlanarShadow::Apply(unsigned, CVisible3DObject* const*)
{
    if (m_casters.empty() || (m_flags & FLAG_INACTIVE))
        return 0;
    IDirect3DDevice8* device = RenderDevice();
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTexture(0, nullptr);
    // Source times zero plus destination times source colour: the pixel on screen is multiplied by
    // the grey set below.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    // 65793 is 0x010101, so the low byte is copied into red, green and blue: 128 gives 0x808080,
    // about half the brightness.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, (m_intensity & 0xFF) * 65793u);
    // A pixel is drawn only where the stencil is not yet 128, and drawing sets it to 128. A second
    // caster or light over the same pixel then fails the test.
    device->SetRenderState(D3DRS_STENCILREF, 128);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The flattened casters lie in the plane itself; the bias lets them win the depth test against
    // a surface drawn there.
    device->SetRenderState(D3DRS_ZBIAS, 1);

    SRenderModifier record;
    record.lodFactor = 1.0f;
    record.useTextureStage = false;
    unsigned primitives = 0;
    const auto restore = [device]
    {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_STENCILREF, 0);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZBIAS, 0);
    };
    try
    {
        for (const CBaseLight* light : m_lights)
        {
            if (!light)
                continue;
            CVector direction;
            if (light->WhoAreYou(NGantrova::RTTI_DIRECTIONALLIGHT))
            {
                const CVector& own = static_cast<const CDirectionalLight*>(light)->Direction();
                const D3DMATRIX& world = _ParentWorld(*light);
                float turned[4];
                // Row vector times the parent's world matrix; the translation in row 3 counts only
                // as far as the direction's w is not zero.
                for (int j = 0; j < 4; ++j)
                    turned[j] =
                        own.x * world.m[0][j] + own.y * world.m[1][j] + own.z * world.m[2][j] + own.w * world.m[3][j];
                direction = CVector(turned[0], turned[1], turned[2], turned[3]);
            }
            else
                direction = light->_AABB().Center();
            CMatrix4x4 shadow;
            _ShadowMatrix(m_plane, direction, shadow);
            for (const CVisible3DObject* caster : m_casters)
            {
                // Flags are tested again because they may have changed, or the caster ended, since
                // Update collected it.
                if (!caster || (caster->_Flags() & FLAG_INACTIVE) || !(caster->_Flags() & FLAG_CASTS_SHADOWS))
                    continue;
                // World matrix first, then the flattening, since the plane is given in world space
                // and points are rows.
                CMatrix4x4::Multiply(_ParentWorld(*caster), shadow, record.worldMatrix);
                primitives += caster->_Render(record);
            }
        }
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
    return primitives;
}
