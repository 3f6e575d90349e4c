/*
 * Loads and saves a blend operation with its factor, and turns it into Direct3D 8 device states
 * for an extra pass over the frame. SetStates belongs before the pass's draws and ResetStates
 * after them: the states stay on the shared device and would otherwise carry over into later
 * drawing.
 */
#include "TextureOp.h"

#include "GanSceneParser.h"
#include "RenderDevice.h"

CTextureOp::CTextureOp(CXMLINode& element)
{
    // The child wins as a whole: an attribute missing from it keeps its default and is not looked
    // up on the element.
    CXMLINode* child = element.ExactNode("TextureOp");
    CXMLINode& source = child ? *child : element;
    source.ExactAttribute(m_factor, "Factor").ExactAttribute(m_op, "Op");
}

void CTextureOp::Save(CXMLONode& element) const
{
    CXMLONode& op = element.AddNode("TextureOp");
    // Always: left out, it would read back as modulate, not as the 0 that the format leaves out.
    op.AddAttribute("Op", m_op);
    op.AddAttribute("Factor", m_factor, 0u);
}

void CTextureOp::SetStates() const
{
    IDirect3DDevice8* device = RenderDevice();
    if (m_op == OP_BLEND_FACTOR_ALPHA)
        device->SetRenderState(D3DRS_TEXTUREFACTOR, m_factor);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    switch (m_op)
    {
    case OP_MODULATE:
        // The frame is multiplied by the texture: 200 under a texel of 128 becomes 200 * 128 /
        // 255, about 100, and white changes nothing.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        break;
    case OP_ADD:
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
    case OP_BLEND_TEXTURE_ALPHA:
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        break;
    case OP_BLEND_FACTOR_ALPHA:
        device->SetRenderState(D3DRS_TEXTUREFACTOR, m_factor);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        break;
    default:
        break;
    }
}

void CTextureOp::ResetStates() const
{
    // These are fixed values, not the ones found by SetStates, so a caller that had blending on
    // must turn it on again.
    IDirect3DDevice8* device = RenderDevice();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}
