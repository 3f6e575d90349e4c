#pragma once

// The D3DX 8 calls the layer offers: texture requirements, mip filtering, buffers, error texts, the
// vertex shader assembler, effects in the layer's own format (EffectFormat.md), meshes made in memory
// or as boxes with their adjacency, welding, simplification and vertex-cache ordering, and progressive
// meshes read from a stream in the layer's own form (PMeshFormat.md). Fonts, sprites, matrix stacks,
// generated progressive, simplification and skin meshes are not offered; their interfaces are declared so
// that holders can name them.

#include "d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MakeD3DResult(2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MakeD3DResult(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MakeD3DResult(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MakeD3DResult(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MakeD3DResult(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DResult(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MakeD3DResult(2906);

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

class ID3DXBuffer : public IUnknown
{
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

struct D3DXVECTOR4
{
    float x;
    float y;
    float z;
    float w;
};
using D3DXMATRIX = D3DMATRIX;

struct D3DXEFFECT_DESC
{
    UINT Parameters;
    UINT Techniques;
};

struct D3DXTECHNIQUE_DESC
{
    DWORD Name;
    UINT Passes;
};

struct D3DXPASS_DESC
{
    DWORD Name;
};

// A technique of an effect: Begin saves what its passes change, Pass applies one, End puts it all back.
class ID3DXTechnique : public IUnknown
{
public:
    // D3D_OK when the device can draw every pass; otherwise the reason as a Direct3D result.
    virtual HRESULT Validate() = 0;
    virtual HRESULT Begin(UINT* passes) = 0;
    virtual HRESULT Pass(UINT index) = 0;
    virtual HRESULT GetPassDesc(UINT index, D3DXPASS_DESC* desc) = 0;
    virtual HRESULT End() = 0;
};

// Parameters and techniques are named by 32-bit four-character codes, the first character in the lowest
// byte. Setting an unknown name, or a value of another type than the parameter's, is D3DERR_INVALIDCALL.
class ID3DXEffect : public IUnknown
{
public:
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
    virtual HRESULT GetTechniqueDesc(UINT index, D3DXTECHNIQUE_DESC* desc) = 0;
    virtual HRESULT SetFloat(DWORD name, float value) = 0;
    virtual HRESULT SetVector(DWORD name, const D3DXVECTOR4* value) = 0;
    virtual HRESULT SetMatrix(DWORD name, const D3DXMATRIX* value) = 0;
    virtual HRESULT SetTexture(DWORD name, IDirect3DBaseTexture8* texture) = 0;
    // The first technique of that name; D3DERR_NOTFOUND for none.
    virtual HRESULT GetTechnique(DWORD name, ID3DXTechnique** technique) = 0;
};

class ID3DXFont : public IUnknown
{
};
class ID3DXMatrixStack : public IUnknown
{
};
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
constexpr DWORD D3DXMESH_SYSTEMMEM = D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM;
constexpr DWORD D3DXMESH_MANAGED = D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED;
constexpr DWORD D3DXMESH_WRITEONLY = D3DXMESH_VB_WRITEONLY | D3DXMESH_IB_WRITEONLY;
constexpr DWORD D3DXMESH_DYNAMIC = D3DXMESH_VB_DYNAMIC | D3DXMESH_IB_DYNAMIC;

// Reorders faces and vertices for the vertex cache; the only ordering offered.
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 4;
constexpr DWORD D3DXMESHSIMP_VERTEX = 1;
constexpr DWORD D3DXMESHSIMP_FACE = 2;

struct D3DXATTRIBUTEWEIGHTS;

// A triangle list with a vertex format, 16-bit indices unless D3DXMESH_32BIT, and one attribute per face.
// Adjacency arrays hold three words per face: the face across each edge (0-1, 1-2, 2-0), 0xFFFFFFFF for none.
class ID3DXBaseMesh : public IUnknown
{
public:
    // Sets stream 0, the indices and the vertex format, and draws the faces of that attribute.
    virtual HRESULT DrawSubset(DWORD attributeId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // Faces meet where two of their vertices lie within epsilon of each other's positions.
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
};

class ID3DXMesh : public ID3DXBaseMesh
{
public:
    // Flags D3DXMESHOPT_VERTEXCACHE only; face and vertex remaps are not offered (null).
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    ID3DXBuffer** vertexRemap) = 0;
};
// A mesh between its coarsest and its finest level; the base mesh's calls work on the current level.
class ID3DXPMesh : public ID3DXBaseMesh
{
public:
    // The level of that many vertices, kept between the ends.
    virtual HRESULT SetNumVertices(DWORD vertices) = 0;
    // The finest level of at most that many faces; the coarsest for fewer than it has.
    virtual HRESULT SetNumFaces(DWORD faces) = 0;
    virtual DWORD GetMinFaces() = 0;
    virtual DWORD GetMaxFaces() = 0;
    virtual DWORD GetMinVertices() = 0;
    virtual DWORD GetMaxVertices() = 0;
};
class ID3DXSPMesh : public IUnknown
{
};
class ID3DXSkinMesh : public IUnknown
{
};
class ID3DXSprite : public IUnknown
{
};

class IStream;

// A buffer of that many zeroed bytes.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// Fills the levels below `sourceLevel` from it, each the 2x2 box average of the one above (point picks
// the top-left texel). 32-bit colour formats of 2D and cube textures only; others are refused.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel, DWORD filter);

// Adjusts size, level count and format (each may be null) to what CreateTexture on the device accepts.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool);

// Writes the result's symbolic name ("D3DERR_INVALIDCALL", "E_OUTOFMEMORY", ...) into the buffer.
HRESULT D3DXGetErrorStringA(HRESULT result, char* buffer, UINT size);

// Assembles vs.1.0 or vs.1.1 text (instructions, registers, masks, swizzles and negation, c[a0.x + n],
// ';' and "//" comments) into function tokens. Errors name their lines in `errors` (may be null);
// `constants` stays null since def is not offered.
HRESULT D3DXAssembleShader(const void* source, UINT length, DWORD flags, ID3DXBuffer** constants, ID3DXBuffer** shader,
                           ID3DXBuffer** errors);

// An effect from its body in the layer's effect format; D3DXERR_INVALIDDATA, with nothing read past
// `length` bytes, for a malformed one. Usage 0 or D3DUSAGE_SOFTWAREPROCESSING.
HRESULT D3DXCreateEffect(IDirect3DDevice8* device, const void* data, UINT length, DWORD usage, ID3DXEffect** effect);

// A progressive mesh in the layer's stream form, read from the stream's position, which then stands after it;
// D3DXERR_INVALIDDATA for a malformed one, with the stream where it was. The form holds no materials: the count
// is 0 and the buffer null.
HRESULT D3DXLoadPMeshFromStream(IStream* stream, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** materials,
                                DWORD* materialCount, ID3DXPMesh** mesh);

// An empty mesh of that many faces and vertices.
HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          ID3DXMesh** mesh);

// A box centred on the origin with outward normals: 24 vertices of position and normal, 12 faces of
// attribute 0, in the managed pool. `adjacency` (may be null) receives its adjacency.
HRESULT D3DXCreateBox(IDirect3DDevice8* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency);

// Merges vertices whose every component lies within epsilon and drops the vertices no face uses. Faces keep
// their order, so the adjacency out is the adjacency in; remaps are not offered (null).
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, float epsilon, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                         DWORD* faceRemap, ID3DXBuffer** vertexRemap);

// A new mesh of at most `minValue` faces (D3DXMESHSIMP_FACE), made by collapsing the edges of least quadric
// error; the outline is kept by weighted planes along its edges. Weights are not offered (null).
HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const DWORD* adjacency, const D3DXATTRIBUTEWEIGHTS* attributeWeights,
                         const float* vertexWeights, DWORD minValue, DWORD options, ID3DXMesh** simplified);
