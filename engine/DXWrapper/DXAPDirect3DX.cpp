#include "DXAPDirect3DX.h"

#include "DXAPCheck.h"

namespace
{
const char* const kDXAPDirect3DXFile = "DXWrapper\\DXAPDirect3DX";
const char* const kNotOffered = "D3DX fonts, sprites and matrix stacks are not offered\n";
const char* const kMeshNotOffered =
    "D3DX meshes other than boxes, empty meshes and progressive meshes from a stream (X files, spheres, polygons, "
    "tori, teapots, generated progressive, simplification and skin meshes) are not offered\n";
} // namespace

CDXAutoPtrD3DXBuffer::CDXAutoPtrD3DXBuffer(DWORD size)
{
    NDXAPCheck::Check(D3DXCreateBuffer(size, Out()), kDXAPDirect3DXFile, __LINE__);
}

CDXAutoPtrD3DXEffect::CDXAutoPtrD3DXEffect(const void* data, UINT size, DWORD flags)
{
    NDXAPCheck::Check(D3DXCreateEffect(NDXAPCheck::Device(kDXAPDirect3DXFile, __LINE__), data, size, flags, Out()),
                      kDXAPDirect3DXFile, __LINE__);
}

UINT CDXAutoPtrD3DXEffect::GetNameID(DWORD nameId) const
{
    if (IsEmpty())
        return 0;
    D3DXEFFECT_DESC effect;
    m_object->GetDesc(&effect);
    for (UINT i = 0; i < effect.Techniques; ++i)
    {
        D3DXTECHNIQUE_DESC technique;
        if (SUCCEEDED(m_object->GetTechniqueDesc(i, &technique)) && technique.Name == nameId)
            return i;
    }
    return effect.Techniques;
}

CDXAutoPtrD3DXTechnique::CDXAutoPtrD3DXTechnique(const CDXAutoPtrD3DXEffect& effect, DWORD nameId)
{
    D3DXEFFECT_DESC desc = {};
    if (!effect.IsEmpty())
        effect->GetDesc(&desc);
    const UINT index = effect.GetNameID(nameId);
    if (index >= desc.Techniques)
        NDXAPCheck::Refuse(D3DERR_NOTFOUND, kDXAPDirect3DXFile, __LINE__, "The effect has no technique of that name\n");
    D3DXTECHNIQUE_DESC technique;
    NDXAPCheck::Check(effect->GetTechniqueDesc(index, &technique), kDXAPDirect3DXFile, __LINE__);
    NDXAPCheck::Check(effect->GetTechnique(technique.Name, Out()), kDXAPDirect3DXFile, __LINE__);
}

CDXAutoPtrD3DXFont::CDXAutoPtrD3DXFont(HFONT__*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXFont::CDXAutoPtrD3DXFont(const LOGFONTA*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMatrixStack::CDXAutoPtrD3DXMatrixStack(DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(DWORD faces, DWORD vertices, DWORD fvf, DWORD options)
{
    NDXAPCheck::Check(
        D3DXCreateMeshFVF(faces, vertices, options, fvf, NDXAPCheck::Device(kDXAPDirect3DXFile, __LINE__), Out()),
        kDXAPDirect3DXFile, __LINE__);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(const char*, CDXAutoPtrD3DXBuffer&, CDXAutoPtrD3DXBuffer&, DWORD*, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float width, float height, float depth)
{
    NDXAPCheck::Check(
        D3DXCreateBox(NDXAPCheck::Device(kDXAPDirect3DXFile, __LINE__), width, height, depth, Out(), nullptr),
        kDXAPDirect3DXFile, __LINE__);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, UINT, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(float, float, UINT, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXMesh::CDXAutoPtrD3DXMesh(bool)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXPMesh::CDXAutoPtrD3DXPMesh(IStream* stream, CDXAutoPtrD3DXBuffer& materials, DWORD* materialCount,
                                         DWORD options)
{
    NDXAPCheck::Check(D3DXLoadPMeshFromStream(stream, options, NDXAPCheck::Device(kDXAPDirect3DXFile, __LINE__),
                                              materials.Out(), materialCount, Out()),
                      kDXAPDirect3DXFile, __LINE__);
}

CDXAutoPtrD3DXPMesh::CDXAutoPtrD3DXPMesh(const CDXAutoPtrD3DXMesh&, const DWORD*, const D3DXATTRIBUTEWEIGHTS*,
                                         const float*, DWORD, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXSPMesh::CDXAutoPtrD3DXSPMesh(const CDXAutoPtrD3DXMesh&, const DWORD*, const D3DXATTRIBUTEWEIGHTS*,
                                           const float*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXSkinMesh::CDXAutoPtrD3DXSkinMesh(DWORD, DWORD, DWORD, DWORD, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXSkinMesh::CDXAutoPtrD3DXSkinMesh(const CDXAutoPtrD3DXMesh&, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kMeshNotOffered);
}

CDXAutoPtrD3DXSprite::CDXAutoPtrD3DXSprite(bool)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DXFile, __LINE__, kNotOffered);
}
