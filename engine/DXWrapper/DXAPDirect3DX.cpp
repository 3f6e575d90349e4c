#include "DXAPDirect3DX.h"

#include "DXAPCheck.h"

namespace
{
const char* const kFile = "DXWrapper\\DXAPDirect3DX";
const char* const kNotOffered = "D3DX effects, fonts, sprites, matrix stacks and meshes are not offered yet\n";
} // namespace

CDXAutoPtrD3DXBuffer::CDXAutoPtrD3DXBuffer(DWORD size)
{
    NDXAPCheck::Check(D3DXCreateBuffer(size, Out()), kFile, __LINE__);
}

CDXAutoPtrD3DXEffect::CDXAutoPtrD3DXEffect(const void*, UINT, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

UINT CDXAutoPtrD3DXEffect::GetNameID(DWORD) const
{
    // No effect is ever held, so it has no techniques.
    return 0;
}

CDXAutoPtrD3DXTechnique::CDXAutoPtrD3DXTechnique(const CDXAutoPtrD3DXEffect& effect, DWORD nameId)
{
    if (effect.IsEmpty() || effect.GetNameID(nameId) == 0)
        NDXAPCheck::Refuse(D3DERR_NOTFOUND, kFile, __LINE__, "The effect has no technique of that name\n");
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXFont::CDXAutoPtrD3DXFont(HFONT__*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXFont::CDXAutoPtrD3DXFont(const LOGFONTA*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMatrixStack::CDXAutoPtrD3DXMatrixStack(DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(DWORD, DWORD, DWORD, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(const char*, CDXAutoPtrD3DXBuffer&, CDXAutoPtrD3DXBuffer&, DWORD*, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, float, float)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, UINT, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, float, UINT, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(bool)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXPMesh::CDXAutoPtrD3DXPMesh(IStream*, CDXAutoPtrD3DXBuffer&, DWORD*, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXPMesh::CDXAutoPtrD3DXPMesh(const CDXAutoPtrD3DXMesh&, const DWORD*, const D3DXATTRIBUTEWEIGHTS*,
                                         const float*, DWORD, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXSPMesh::CDXAutoPtrD3DXSPMesh(const CDXAutoPtrD3DXMesh&, const DWORD*, const D3DXATTRIBUTEWEIGHTS*,
                                           const float*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXSkinMesh::CDXAutoPtrD3DXSkinMesh(DWORD, DWORD, DWORD, DWORD, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXSkinMesh::CDXAutoPtrD3DXSkinMesh(const CDXAutoPtrD3DXMesh&, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXSprite::CDXAutoPtrD3DXSprite(bool)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNotOffered);
}
