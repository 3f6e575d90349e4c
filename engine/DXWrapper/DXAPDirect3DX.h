#pragma once

// Holders of the D3DX 8 interfaces. Buffers, effects, techniques, empty meshes and boxes are made on the
// process-wide device; the Direct3D layer offers no fonts, sprites, matrix stacks or other meshes, so those
// creating constructors throw E_NOTIMPL.

#include "BaseDXAutoPtr.h"
#include "d3dx8.h"

class IStream;
struct HFONT__;
struct LOGFONTA;
struct D3DXATTRIBUTEWEIGHTS;

class CDXAutoPtrD3DXBuffer : public CBaseDXAutoPtr<ID3DXBuffer>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrD3DXBuffer(DWORD size);
};

class CDXAutoPtrD3DXEffect : public CBaseDXAutoPtr<ID3DXEffect>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrD3DXEffect(const void* data, UINT size, DWORD flags);
    // Index of the first technique with that name id, or the technique count when none has it.
    UINT GetNameID(DWORD nameId) const;
};

class CDXAutoPtrD3DXTechnique : public CBaseDXAutoPtr<ID3DXTechnique>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrD3DXTechnique(const CDXAutoPtrD3DXEffect& effect, DWORD nameId);
    virtual ~CDXAutoPtrD3DXTechnique() = default;
    CDXAutoPtrD3DXTechnique(const CDXAutoPtrD3DXTechnique&) = default;
    CDXAutoPtrD3DXTechnique& operator=(const CDXAutoPtrD3DXTechnique&) = default;
};

class CDXAutoPtrD3DXFont : public CBaseDXAutoPtr<ID3DXFont>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrD3DXFont(HFONT__* font);
    explicit CDXAutoPtrD3DXFont(const LOGFONTA* description);
};

class CDXAutoPtrD3DXMatrixStack : public CBaseDXAutoPtr<ID3DXMatrixStack>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrD3DXMatrixStack(DWORD flags);
};

class CDXAutoPtrD3DXBaseMesh : public CBaseDXAutoPtr<ID3DXBaseMesh>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
};

class CDXAutoPtrD3DXMesh : public CBaseDXAutoPtr<ID3DXMesh>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrD3DXMesh(DWORD faces, DWORD vertices, DWORD fvf, DWORD options);
    CDXAutoPtrD3DXMesh(const char* file, CDXAutoPtrD3DXBuffer& adjacency, CDXAutoPtrD3DXBuffer& materials,
                       DWORD* materialCount, DWORD options);
    CDXAutoPtrD3DXMesh(float width, float height, float depth);
    CDXAutoPtrD3DXMesh(float radius, UINT slices, UINT stacks);
    CDXAutoPtrD3DXMesh(float length, UINT sides);
    CDXAutoPtrD3DXMesh(float innerRadius, float outerRadius, UINT sides, UINT rings);
    explicit CDXAutoPtrD3DXMesh(bool teapot);
};

class CDXAutoPtrD3DXPMesh : public CBaseDXAutoPtr<ID3DXPMesh>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrD3DXPMesh(IStream* stream, CDXAutoPtrD3DXBuffer& materials, DWORD* materialCount, DWORD options);
    CDXAutoPtrD3DXPMesh(const CDXAutoPtrD3DXMesh& mesh, const DWORD* adjacency,
                        const D3DXATTRIBUTEWEIGHTS* attributeWeights, const float* vertexWeights, DWORD minimum,
                        DWORD options);
};

class CDXAutoPtrD3DXSPMesh : public CBaseDXAutoPtr<ID3DXSPMesh>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrD3DXSPMesh(const CDXAutoPtrD3DXMesh& mesh, const DWORD* adjacency,
                         const D3DXATTRIBUTEWEIGHTS* attributeWeights, const float* vertexWeights);
};

class CDXAutoPtrD3DXSkinMesh : public CBaseDXAutoPtr<ID3DXSkinMesh>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrD3DXSkinMesh(DWORD faces, DWORD vertices, DWORD bones, DWORD fvf, DWORD options);
    CDXAutoPtrD3DXSkinMesh(const CDXAutoPtrD3DXMesh& mesh, DWORD bones);
};

class CDXAutoPtrD3DXSprite : public CBaseDXAutoPtr<ID3DXSprite>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrD3DXSprite(bool sprite);
};
