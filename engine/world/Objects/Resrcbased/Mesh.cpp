/*
 * Draws a mesh resource at a chosen level of detail and derives a small collision mesh from it.
 * Both draw paths start with _ChooseLOD, which swaps the buffers held through m_currentLOD, and
 * then bind that level with _BindLevel. The lit path draws range by range with effects, while the
 * modifier path sends the level as one triangle list. CollisionObject runs _BuildCollisionMesh on
 * demand, which takes the user mesh from the manager by name or fills a new one from the last
 * level.
 */
#include "Mesh.h"

#include "BaseException.h"
#include "BaseLight.h"
#include "DXAPDirect3DX.h"
#include "EngineState.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "ResrcManager.h"
#include "ResrcMesh.h"
#include "ResrcMeshLOD.h"
#include "ResrcUserMesh.h"
#include "ScratchPad.h"
#include "TransformationNode.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{
constexpr DWORD kCollisionFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD kCollisionFaces = 100;

// Two adjacency arrays of three words a face: from the scratch pad when they fit, from the heap otherwise, so
// that a large level gets its collision mesh too.
class CMeshAdjacency
{
public:
    // Sized by the face count before welding: 100 faces give 300 words, so 1200 bytes for each
    // array.
    explicit CMeshAdjacency(DWORD faces) : m_words(std::size_t(faces) * 3)
    {
        const std::uint64_t bytes = std::uint64_t(m_words) * sizeof(DWORD);
        CScratchPad* pad = EngineState().scratchPad;
        // Room is tested for both arrays at once, so that the pad is not left with one taken and
        // no space for the other. The limit on bytes turns away counts that the cast to unsigned
        // would cut short.
        if (pad && 2 * CScratchPad::Round(static_cast<unsigned>(bytes)) + pad->Used() <= pad->Capacity() &&
            bytes <= 0x7FFFFFFF)
        {
            m_pad = pad;
            m_taken = static_cast<unsigned>(bytes);
            m_first = static_cast<DWORD*>(pad->Alloc(m_taken));
            m_second = static_cast<DWORD*>(pad->Alloc(m_taken));
            return;
        }
        m_heap = std::make_unique<DWORD[]>(2 * m_words);
        m_first = m_heap.get();
        m_second = m_heap.get() + m_words;
    }
    // Heap arrays go with m_heap; pad memory needs one Free for each Alloc, with the same size. A
    // CBaseException from the pad is consumed here, because an exception leaving a destructor
    // would end the program.
    ~CMeshAdjacency()
    {
        if (!m_pad)
            return;
        try
        {
            m_pad->Free(m_taken);
            m_pad->Free(m_taken);
        }
        catch (CBaseException* e)
        {
            e->Delete();
        }
    }
    CMeshAdjacency(const CMeshAdjacency&) = delete;
    CMeshAdjacency& operator=(const CMeshAdjacency&) = delete;

    DWORD* First() const { return m_first; }
    DWORD* Second() const { return m_second; }

private:
    std::size_t m_words;
    CScratchPad* m_pad = nullptr;
    unsigned m_taken = 0;
    std::unique_ptr<DWORD[]> m_heap;
    DWORD* m_first = nullptr;
    DWORD* m_second = nullptr;
};
} // namespace

CMesh::CMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : C3DObject(parent, resource, name)
{
}

CMesh::CMesh(const CMesh& source, CTransformationNode* parent, const char* name) : C3DObject(source, parent, name) {}

CMesh::CMesh(CXMLINode& element, CTransformationNode* parent) : C3DObject(element, parent) {}

CMesh::~CMesh()
{
    if (m_currentLOD)
        m_currentLOD->ReleaseBuffers();
}

IBaseObject* CMesh::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CMesh(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CMesh::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_MESH || C3DObject::WhoAreYou(kind);
}

// Null without a resource and also when its data is not a CResrcMesh, so callers have to rule that
// out before asking for levels.
CResrcMesh* CMesh::ResrcMesh() const
{
    return m_resource ? dynamic_cast<CResrcMesh*>(m_resource->MeshData()) : nullptr;
}

// Scales the factor over the indices 0 to levels - 1. With 4 levels, 0.5 gives 1.5 and so index 2;
// with 2 levels, 0.5 gives 0.5 and so index 0. Zero levels return early, since levels - 1 would
// wrap around.
unsigned CMesh::_LODIndex(unsigned levels, float factor)
{
    if (levels == 0)
        return 0;
    // Written as a negation because a NaN fails every ordered comparison and would slip past a
    // plain "less than 0" test.
    if (!(factor >= 0.0f))
        factor = 0.0f;
    if (factor > 1.0f)
        factor = 1.0f;
    // The default rounding mode rounds to the nearest, ties to even.
    const long index = std::lrint(float(levels - 1) * factor);
    return static_cast<unsigned>(index);
}

// Null means there is no mesh or it has no levels; the level held before then stays held.
// Otherwise m_currentLOD owns one acquire on the returned level, which lasts until the next choice
// or the destructor.
CResrcBaseMeshLOD* CMesh::_ChooseLOD(float factor) const
{
    CResrcMesh* mesh = ResrcMesh();
    if (!mesh || mesh->LODNumber() == 0)
        return nullptr;
    CResrcBaseMeshLOD* chosen = mesh->LOD(_LODIndex(mesh->LODNumber(), factor));
    chosen->AcquireBuffers();
    if (m_currentLOD)
        m_currentLOD->ReleaseBuffers();
    m_currentLOD = chosen;
    return chosen;
}

void CMesh::_BindLevel(const CResrcBaseMeshLOD& level)
{
    IDirect3DDevice8* device = RenderDevice();
    device->SetIndices(level.IndexBuffer().Get(), 0);
    device->SetStreamSource(0, level.VertexBuffer().Get(), level.VertexSize());
    device->SetVertexShader(level.FVF());
}

// The level comes from m_detailFactor; the detail argument is ignored here, unlike in CRadMesh.
// Returns the number of faces drawn, 0 when there is no level or no device.
unsigned CMesh::_Render(const scratchvector<CBaseLight*>& lights, CFloat) const
{
    CResrcBaseMeshLOD* level = _ChooseLOD();
    IDirect3DDevice8* device = RenderDevice();
    if (!level || !device)
        return 0;
    for (CBaseLight* light : lights)
        light->Enable();
    static const CMatrix4x3 identity;
    device->SetTransform(D3DTS_WORLD, m_parent ? &m_parent->FinalTrfm() : &identity);
    _BindLevel(*level);
    unsigned faces = 0;
    try
    {
        _UpdateEffect();
        // The cast is unchecked: a level drawn this way has to be a CResrcMeshLOD, which is what
        // supplies the attribute ranges.
        const auto& ranged = static_cast<const CResrcMeshLOD&>(*level);
        for (unsigned i = 0; i < ranged.AttributeRangeNumber(); ++i)
        {
            const SAttributeRange& range = *ranged.AttributeRange(i);
            // The resource maps the range's attribute to a container slot. A slot past the end
            // falls back to the first container: with 2 containers, slot 5 becomes 0. An object
            // without containers draws nothing.
            unsigned slot = m_resource->EffectIndex(range.attributeId);
            if (slot >= m_containers.size())
                slot = 0;
            if (m_containers.empty())
                break;
            faces += _RenderEffect(range, m_containers[slot]);
        }
    }
    catch (...)
    {
        // Lights stay enabled on the device until switched off, so a failed draw must clear them
        // too, or they would light whatever is drawn next.
        for (CBaseLight* light : lights)
            device->LightEnable(light->_LightIndex(), FALSE);
        throw;
    }
    for (CBaseLight* light : lights)
        device->LightEnable(light->_LightIndex(), FALSE);
    return faces;
}

unsigned CMesh::_Render(const SRenderModifier& modifier) const
{
    return _RenderWhole(modifier, _ChooseLOD());
}

// Needs no object state, so derived classes can pass in a level they picked by another factor. The
// result is the index count over three: 300 indices are 100 faces.
unsigned CMesh::_RenderWhole(const SRenderModifier& modifier, const CResrcBaseMeshLOD* level)
{
    IDirect3DDevice8* device = RenderDevice();
    if (!level || !device)
        return 0;
    if (modifier.useTextureStage)
    {
        device->SetTransform(D3DTS_TEXTURE0, &modifier.textureMatrix);
        // The low part of this state names a coordinate set, and the modifier's flags above it say
        // how the coordinates are generated.
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, modifier.texCoordIndexFlags | 7);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, modifier.textureTransformFlags);
    }
    device->SetTransform(D3DTS_WORLD, &modifier.worldMatrix);
    _BindLevel(*level);
    const unsigned faces = level->IndexNumber() / 3;
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, level->VertexNumber(), 0, faces);
    if (modifier.useTextureStage)
    {
        // Texture stage states outlive the draw. Stage 0 goes back to coordinate set 0 with no
        // transform, which also leaves the texture matrix set above without effect.
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
    return faces;
}

// The result can still be null, when there is no resource, manager or level; the next call then
// tries again.
CResrcUserMesh* CMesh::CollisionObject() const
{
    if (!m_collisionObject)
        _BuildCollisionMesh();
    return m_collisionObject;
}

void CMesh::_BuildCollisionMesh() const
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!m_resource || !manager)
        return;
    const std::string resourceName = m_resource->ResrcName();
    // A name shorter than three characters throws std::out_of_range.
    std::string name = resourceName;
    // Only the last three characters change, whatever they are: "hall.msh" becomes "hall.col".
    // Objects of one resource therefore arrive at the same name.
    name.replace(name.size() - 3, 3, "col");
    auto* self = const_cast<CMesh*>(this);
    // An open mesh of that name is taken as it is, which skips the costly build and lets several
    // objects share one result.
    if (manager->IsLoaded(name.c_str()))
    {
        self->m_collisionObject =
            static_cast<CResrcUserMesh*>(manager->GetResource(name.c_str(), CResrcUserMesh::kTypeId, nullptr, false));
        return;
    }
    CResrcMesh* mesh = ResrcMesh();
    if (!mesh || mesh->LODNumber() == 0)
        return;
    // The last level is the one that a factor of 1 picks in _LODIndex.
    const CResrcBaseMeshLOD& level = *mesh->LOD(mesh->LODNumber() - 1);
    const DWORD faces = level.IndexNumber() / 3;
    const DWORD vertices = level.VertexNumber();
    // This format takes 16 bytes a vertex, three floats and one 32-bit word, and the mesh has
    // 16-bit indices, as the index copy below expects.
    CDXAutoPtrD3DXMesh built(faces, vertices, kCollisionFvf, D3DXMESH_SYSTEMMEM);
    {
        BYTE* out = nullptr;
        built->LockVertexBuffer(0, &out);
        const auto* in = static_cast<const std::uint8_t*>(level.VertexData());
        const float one = 1.0f;
        for (DWORD v = 0; v < vertices; ++v)
        {
            // The position must be the first 12 bytes of the source vertex; the rest of it is
            // dropped. Vertex 2 lands at byte 32 and its fourth word at byte 44. That word gets
            // the bits of 1.0f for each vertex, although the format calls it a colour.
            std::memcpy(out + 16 * v, in + std::size_t(v) * level.VertexSize(), 12);
            std::memcpy(out + 16 * v + 12, &one, 4);
        }
        built->UnlockVertexBuffer();
        BYTE* indices = nullptr;
        built->LockIndexBuffer(0, &indices);
        std::memcpy(indices, level.IndexData(), std::size_t(faces) * 3 * sizeof(std::uint16_t));
        built->UnlockIndexBuffer();
    }
    // The arrays serve all the steps below, since neither welding nor simplifying adds faces.
    CMeshAdjacency adjacency(faces);
    // Welding reads the first array and writes the adjacency of the welded mesh to the second,
    // which the later steps use.
    built->GenerateAdjacency(0.0f, adjacency.First());
    D3DXWeldVertices(built.Get(), 0.000001f, adjacency.First(), adjacency.Second(), nullptr, nullptr);
    if (built->GetNumFaces() > kCollisionFaces)
    {
        CDXAutoPtrD3DXMesh simplified;
        // Simplifying makes a new mesh. If it yields none, the welded mesh is kept with more than
        // 100 faces.
        D3DXSimplifyMesh(built.Get(), adjacency.Second(), nullptr, nullptr, kCollisionFaces, D3DXMESHSIMP_FACE,
                         simplified.Out());
        if (simplified.Get())
        {
            built = simplified;
            // The simplified mesh has other faces, so the welded mesh's adjacency no longer fits
            // and is replaced before the optimiser reads it.
            built->GenerateAdjacency(0.0f, adjacency.Second());
        }
    }
    built->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency.Second(), adjacency.Second(), nullptr, nullptr);

    // Counted only now, because the steps above can change both numbers. 100 faces ask the manager
    // for 300 indices.
    const DWORD builtFaces = built->GetNumFaces();
    const DWORD builtVertices = built->GetNumVertices();
    SUserMeshParams params{builtVertices, 3 * builtFaces};
    auto* collision =
        static_cast<CResrcUserMesh*>(manager->GetResource(name.c_str(), CResrcUserMesh::kTypeId, &params, false));
    self->m_collisionObject = collision;
    BYTE* in = nullptr;
    built->LockVertexBuffer(0, &in);
    // The vertex format has not changed since the mesh was made, so 16 bytes a vertex still holds,
    // and the user mesh has to use the same layout.
    std::memcpy(collision->WriteVertices(), in, std::size_t(builtVertices) * 16);
    built->UnlockVertexBuffer();
    built->LockIndexBuffer(0, &in);
    std::memcpy(collision->WriteIndices(), in, std::size_t(builtFaces) * 3 * sizeof(std::uint16_t));
    built->UnlockIndexBuffer();
}
