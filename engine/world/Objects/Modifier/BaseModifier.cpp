/*
 * Sets up and takes back the device state for an extra texture pass over objects already drawn.
 * The setup and reset helpers belong in pairs around the drawing: the reset writes fixed defaults,
 * not the values it found, so a pass that stops halfway must still call it.
 */
#include "BaseModifier.h"

#include "Matrix4x4.h"
#include "RenderDevice.h"
#include "TransformationNode.h"

bool CBaseModifier::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEMODIFIER || CBase3DObject::WhoAreYou(kind);
}

void CBaseModifier::_SetProjectedTexture(IDirect3DBaseTexture8* texture)
{
    IDirect3DDevice8* device = RenderDevice();
    device->SetTexture(0, texture);
    // Coordinates outside 0 to 1 take the edge texel, so the picture is not tiled beyond its
    // border.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
}

void CBaseModifier::_ResetProjectedTexture()
{
    IDirect3DDevice8* device = RenderDevice();
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

const D3DMATRIX& CBaseModifier::_ParentWorld(const CBaseObject& object)
{
    // One static matrix serves every object without a parent, so the returned reference outlives
    // the call.
    static const CMatrix4x4 identity;
    const CTransformationNode* parent = object._ParentNode();
    if (parent)
        return parent->FinalTrfm();
    return identity;
}
