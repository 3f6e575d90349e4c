/*
 * Draws stencil shadow volumes for registered casters. Update lists a caster with a counted shadow
 * mesh; Apply later walks lights and casters and lets Extrude append silhouette quads to two
 * shared dynamic buffers, followed by the receivers' boxes. One running SBatch carries the counts
 * and write pointers from volume to volume, and its copies later tell where each draw begins and
 * ends. The buffers are locked once, filled with all of this, and unlocked before the first draw.
 */
#include "ShadowVolume.h"

#include "DirectionalLight.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "Matrix4x3.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"
#include "ScratchBlock.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"
#include "WorldManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr const char* kShadowVolumeSource = "world\\objects\\Modifier\\ShadowVolume";

// The receiver box's corners, as signs of its extents, and its twelve triangles.
constexpr float kVolumeBoxCorners[8][3] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
                                           {-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1}};
// Wound clockwise seen from outside in a left-handed view, so under D3DCULL_CCW just the outer
// faces are drawn.
constexpr std::uint16_t kVolumeBoxIndices[36] = {0, 1, 2, 2, 1, 3, 1, 5, 3, 3, 5, 7, 5, 4, 7, 7, 4, 6,
                                                 4, 0, 6, 6, 0, 2, 0, 4, 1, 1, 4, 5, 6, 2, 3, 6, 3, 7};

// Throws a heap-allocated exception by pointer, so a handler has to catch the pointer type.
[[noreturn]] void VolumeFail(NGantrova::EErrorId id, int line, const char* what)
{
    auto* e = new CGenericException(id, kShadowVolumeSource, line);
    e->InfoStream() << what << '\n';
    throw e;
}

// The shared buffers stay locked only within one Apply, also when it throws.
class CVolumeLock
{
public:
    // If the second lock throws, the object is not fully built and its destructor will not run, so
    // the vertex buffer is unlocked by hand.
    CVolumeLock(CResrcDynVertexBuffer& vertices, CResrcDynIndexBuffer& indices)
        : m_vertices(vertices), m_indices(indices)
    {
        vertexData = m_vertices.Lock(0);
        try
        {
            indexData = reinterpret_cast<std::uint16_t*>(m_indices.Lock(0, 0, 0, D3DLOCK_DISCARD));
        }
        catch (...)
        {
            m_vertices.Unlock();
            throw;
        }
    }
    ~CVolumeLock() { Unlock(); }
    CVolumeLock(const CVolumeLock&) = delete;
    CVolumeLock& operator=(const CVolumeLock&) = delete;

    // May be called twice: Apply calls it before drawing, and the destructor then finds the flag
    // cleared.
    void Unlock()
    {
        if (!m_locked)
            return;
        m_locked = false;
        m_vertices.Unlock();
        m_indices.Unlock();
    }

    BYTE* vertexData = nullptr;
    std::uint16_t* indexData = nullptr;

private:
    CResrcDynVertexBuffer& m_vertices;
    CResrcDynIndexBuffer& m_indices;
    bool m_locked = true;
};

// True when the sum is negative, that is when the face looks against the extrusion. A plane normal
// of (0, 1, 0) and an extrusion of (0, -50, 0) give -50, so the face is lit. Only the sign bit is
// read, so -0 counts as lit too.
bool VolumeFacesLight(const CVector& plane, const float* e)
{
    return std::signbit(e[0] * plane.x + e[1] * plane.y + e[2] * plane.z + e[3] * plane.w);
}
} // namespace

CShadowVolume::CShadowVolume(const char* name, CTransformationNode* parent, const CVector& center,
                             const CVector& extent)
    : CBaseShadow(name, parent, center, extent)
{
}

CShadowVolume::CShadowVolume(CXMLINode& element, CTransformationNode* parent)
    : CBaseShadow(element, parent), m_length(0.0f)
{
}

// The caster list starts empty: copied entries would hold mesh pointers without references of
// their own, and both destructors would release them.
CShadowVolume::CShadowVolume(const CShadowVolume& source, CTransformationNode* parent, const char* name)
    : CBaseShadow(source, parent, name), m_length(source.m_length)
{
}

// One release per entry, also for a caster registered twice. Once the manager is gone there is
// nothing to give the meshes back to.
CShadowVolume::~CShadowVolume()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
        return;
    for (const SCaster& entry : m_casters)
        if (entry.mesh)
            manager->Release(entry.mesh);
}

IBaseObject* CShadowVolume::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CShadowVolume(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CShadowVolume::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_SHADOWVOLUME || CBaseShadow::WhoAreYou(kind);
}

std::string CShadowVolume::_ShadowMeshKey(const CVisible3DObject& caster)
{
    CWorldManager* world = CWorldManager::Current();
    const CTransformationNode* root = world ? world->WorldRoot() : nullptr;
    std::string key;
    char name[32];
    caster.DumpName(name);
    key += name;
    for (const CTransformationNode* node = caster._ParentNode(); node && node != root; node = node->_ParentNode())
    {
        node->DumpName(name);
        key += name;
    }
    return key;
}

void CShadowVolume::Update(const CVisible3DObject* caster)
{
    if (!caster)
        VolumeFail(NGantrova::INVALIDPARAM, __LINE__, "Update: no caster");
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
        VolumeFail(NGantrova::NULL_POINTER_USAGE, __LINE__, "Update: no resource manager for the shadow mesh");
    const std::string key = _ShadowMeshKey(*caster);
    SUserMeshParams empty{0, 0};
    auto* mesh =
        static_cast<CResrcUserMesh*>(manager->GetResource(key.c_str(), CResrcUserMesh::kTypeId, &empty, false));
    if (!mesh)
        VolumeFail(NGantrova::NULL_POINTER_USAGE, __LINE__, "Update: no shadow mesh");
    // Until the entry is in the list nobody else holds the new mesh reference, so a failed
    // push_back has to release it here.
    try
    {
        m_casters.push_back({mesh, caster, 0});
    }
    catch (...)
    {
        manager->Release(mesh);
        throw;
    }
}

void CShadowVolume::Ignore(const CVisible3DObject*) {}

// Finds the edges between lit and unlit faces and makes one quad of each, from the edge to its
// copy moved by e. Only the sides are made, no caps. The room is checked before anything is
// written, so a refusal leaves the running record as it was.
bool CShadowVolume::Extrude(CResrcUserMesh& mesh, const float* e, SBatch& running, unsigned vertexRoom,
                            unsigned indexRoom)
{
    const CVector* planes = mesh.FacePlanes();
    const std::uint16_t* edges = mesh.EdgeData();
    const std::uint16_t* faceEdges = mesh.FaceEdges();
    const unsigned edgeCount = mesh.EdgeNumber();
    const unsigned vertexCount = mesh.VertexNumber();
    const unsigned faceCount = mesh.IndexNumber() / 3;
    const CVector* positions = mesh.Vertices();

    CScratchBlock<std::uint8_t> flags(edgeCount);
    CScratchBlock<std::uint16_t> remap(vertexCount);
    std::uint8_t* flag = flags.Data();
    std::uint16_t* slot = remap.Data();
    // Each lit face flips the flags of its three edges. An edge between two lit faces flips twice
    // and is 0xFF again, one between two unlit faces never flips, and one with a single lit face
    // ends at 0: the silhouette.
    std::memset(flag, 0xFF, edgeCount);
    std::memset(slot, 0xFF, std::size_t(vertexCount) * sizeof(std::uint16_t));
    for (unsigned t = 0; t < faceCount; ++t)
        if (VolumeFacesLight(planes[t], e))
            for (int k = 0; k < 3; ++k)
                flag[faceEdges[3 * t + k]] ^= 0xFF;

    // Each silhouette edge brings at most its two vertices, each with its copy, and never more than the mesh has.
    unsigned silhouette = 0;
    for (unsigned i = 0; i < edgeCount; ++i)
        silhouette += flag[i] == 0;
    // An upper bound: for a cube of 8 vertices with 6 silhouette edges it is min(24, 16) = 16
    // vertices, and 36 indices, though the 6 shared corners take just 12 vertices.
    const std::uint64_t vertexNeed = std::min<std::uint64_t>(4ull * silhouette, 2ull * vertexCount);
    if (running.vertexCount + vertexNeed > vertexRoom || running.indexCount + 6ull * silhouette > indexRoom)
        return false;

    auto* out = reinterpret_cast<float*>(running.vertexWrite);
    std::uint16_t* index = running.indexWrite;
    // Writes a vertex at its first use and returns its place in the shared buffer. The moved copy
    // always follows directly, at that place plus one; the quads below rely on it. 0xFFFF in the
    // slot table means not written yet.
    const auto place = [&](std::uint16_t v) -> std::uint16_t
    {
        if (slot[v] == 0xFFFF)
        {
            slot[v] = static_cast<std::uint16_t>(running.vertexCount);
            const CVector& p = positions[v];
            const float at[8] = {p.x, p.y, p.z, p.w, p.x + e[0], p.y + e[1], p.z + e[2], p.w + e[3]};
            std::memcpy(out, at, sizeof at);
            out += 8;
            running.vertexCount += 2;
        }
        return slot[v];
    };
    for (unsigned i = 0; i < edgeCount; ++i)
    {
        if (flag[i] != 0)
            continue;
        const std::uint16_t* edge = edges + 3 * i;
        // The edge's order belongs to the face it names. When that face is unlit the ends are
        // swapped, so that all quads wind the same way and the two culling passes can tell front
        // from back.
        const bool lit = VolumeFacesLight(planes[edge[2]], e);
        const std::uint16_t a = place(lit ? edge[0] : edge[1]);
        const std::uint16_t b = place(lit ? edge[1] : edge[0]);
        // With a = 10 and b = 14 this is 10, 11, 14 and 14, 11, 15.
        const std::uint16_t quad[6] = {a, static_cast<std::uint16_t>(a + 1), b,
                                       b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(b + 1)};
        std::memcpy(index, quad, sizeof quad);
        index += 6;
        running.indexCount += 6;
    }
    running.vertexWrite = reinterpret_cast<std::uint8_t*>(out);
    running.indexWrite = index;
    return true;
}

unsigned CShadowVolume::Apply(unsigned count, CVisible3DObject* const* objects)
{
    if (m_casters.empty() || (m_flags & FLAG_INACTIVE))
        return 0;
    CRenderer3D* renderer = CRenderer3D::Current();
    if (!renderer)
        VolumeFail(NGantrova::NULL_POINTER_USAGE, __LINE__, "Apply: no 3D renderer for the shared buffers");
    if (!renderer->ShadowVertexBuffer())
        renderer->SharedShadowBuffers();
    CResrcDynVertexBuffer* vertexBuffer = renderer->ShadowVertexBuffer();
    CResrcDynIndexBuffer* indexBuffer = renderer->ShadowIndexBuffer();
    if (!vertexBuffer || !indexBuffer)
        VolumeFail(NGantrova::NULL_POINTER_USAGE, __LINE__, "Apply: the shared shadow buffers are missing");
    const unsigned vertexRoom = vertexBuffer->Count();
    const unsigned indexRoom = indexBuffer->Count();

    const unsigned most = static_cast<unsigned>(m_lights.size() * m_casters.size());
    // One record per pair of light and caster at most: 2 lights and 3 casters need 6. The extra
    // one keeps the size above zero without lights.
    CScratchBlock<SBatch> block(most + 1);
    SBatch* batches = block.Data();
    unsigned batchCount = 0;
    CVolumeLock lock(*vertexBuffer, *indexBuffer);
    SBatch running{0, 0, CMatrix4x4(), lock.vertexData, lock.indexData};

    // Once a volume could overflow the buffers no further volume is added; the receivers' boxes still go in
    // while they fit, so the volumes that were added are darkened.
    bool full = false;
    for (const CBaseLight* light : m_lights)
    {
        if (full)
            break;
        if (!light)
            continue;
        // Other kinds of light get a zero vector, so their quads have no area.
        const CVector direction = light->WhoAreYou(NGantrova::RTTI_DIRECTIONALLIGHT)
                                      ? static_cast<const CDirectionalLight*>(light)->Direction()
                                      : CVector(0, 0, 0, 0);
        for (const SCaster& entry : m_casters)
        {
            if (!entry.caster)
                continue;
            CMatrix4x4 inverse;
            // A skinned mesh is drawn with the identity matrix, so its shadow mesh counts as being
            // in world space and the light direction needs no inverse.
            if (entry.caster->WhoAreYou(NGantrova::RTTI_SKINNEDMESH))
                running.world.SetIdentity();
            else
            {
                static_cast<D3DMATRIX&>(running.world) = _ParentWorld(*entry.caster);
                CMatrix4x3::AffineInverse(running.world, inverse);
            }
            const D3DMATRIX& b = inverse;
            const float d[4] = {direction.x, direction.y, direction.z, direction.w};
            float e[4];
            // The direction goes into the mesh's space as a row vector; with a w of 0 the
            // translation row drops out. For a caster scaled by 2 and a length of 50, a unit
            // direction becomes 25 local units, which the world matrix turns back into 50.
            for (int j = 0; j < 3; ++j)
                e[j] = (d[0] * b.m[0][j] + d[1] * b.m[1][j] + d[2] * b.m[2][j] + d[3] * b.m[3][j]) * m_length;
            e[3] = d[3] * m_length;
            if (!Extrude(*entry.mesh, e, running, vertexRoom, indexRoom))
            {
                full = true;
                break;
            }
            // The counts are running totals, so a batch starts where the one before it ended.
            batches[batchCount++] = running;
        }
    }

    const std::int32_t volumeVertices = running.vertexCount;
    const std::int32_t volumeIndices = running.indexCount;
    for (unsigned i = 0; i < count; ++i)
    {
        const CVisible3DObject* receiver = objects[i];
        if (!receiver || !(receiver->_Flags() & FLAG_RECEIVES_SHADOWS))
            continue;
        if (unsigned(running.vertexCount) + 8 > vertexRoom || unsigned(running.indexCount) + 36 > indexRoom)
            break;
        // The box is taken in world coordinates, which is why the boxes are later drawn with the
        // identity matrix.
        const CVector& c = receiver->_AABB().Center();
        const CVector& x = receiver->_AABB().SpcExt();
        auto* out = reinterpret_cast<float*>(running.vertexWrite);
        for (const auto& corner : kVolumeBoxCorners)
        {
            const float at[4] = {c.x + corner[0] * x.x, c.y + corner[1] * x.y, c.z + corner[2] * x.z, 0.0f};
            std::memcpy(out, at, sizeof at);
            out += 4;
        }
        for (std::uint16_t k : kVolumeBoxIndices)
            *running.indexWrite++ = static_cast<std::uint16_t>(running.vertexCount + k);
        running.vertexWrite = reinterpret_cast<std::uint8_t*>(out);
        running.vertexCount += 8;
        running.indexCount += 36;
    }
    // Direct3D must not draw from a buffer that is still locked.
    lock.Unlock();
    // The copied write pointers lead into memory that is no longer locked; just the counts and
    // matrices keep their meaning.
    m_lastBatches.assign(batches, batches + batchCount);

    IDirect3DDevice8* device = RenderDevice();
    vertexBuffer->Select();
    indexBuffer->Select(0);
    device->SetTexture(0, nullptr);
    DWORD lighting = FALSE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    if (lighting)
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Sets fixed values, except for lighting, which returns to what was read. The blend factors,
    // the texture factor and the world matrix stay as last set.
    const auto restore = [device, lighting]
    {
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_ZBIAS, 0);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        if (lighting)
            device->SetRenderState(D3DRS_LIGHTING, TRUE);
    };
    // The ends are exclusive. An empty range is skipped, as a draw call needs at least one
    // primitive.
    const auto draw =
        [device](std::int32_t firstVertex, std::int32_t endVertex, std::int32_t firstIndex, std::int32_t endIndex)
    {
        const UINT triangles = static_cast<UINT>(endIndex - firstIndex) / 3;
        if (triangles)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(firstVertex),
                                         static_cast<UINT>(endVertex - firstVertex), static_cast<UINT>(firstIndex),
                                         triangles);
    };
    // If the first two batches end at 16 vertices and 36 indices and at 28 and 72, the second
    // draws vertices 16 to 27 and indices 36 to 71, 12 triangles.
    const auto volumes = [&]
    {
        std::int32_t vertex = 0, index = 0;
        for (unsigned i = 0; i < batchCount; ++i)
        {
            device->SetTransform(D3DTS_WORLD, &batches[i].world);
            draw(vertex, batches[i].vertexCount, index, batches[i].indexCount);
            vertex = batches[i].vertexCount;
            index = batches[i].indexCount;
        }
    };
    try
    {
        // Zero times the source plus one times the target leaves the colours alone, so the volumes
        // change the stencil buffer and nothing else.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ZBIAS, 1);
        // Relies on D3DCULL_CCW and D3DCMP_ALWAYS being set on entry; this method leaves both that
        // way. A surface in front of a volume hides both its faces and stays at 0, one behind it
        // gets +1 and -1, and one inside gets just the +1.
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        volumes();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
        volumes();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_STENCILREF, 0);
        // Drawing a marked pixel also clears its mark, so overlapping boxes darken it once. The
        // depth test is off because the box merely covers the screen area; the stencil picks the
        // pixels.
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        // The factor repeats the low byte in red, green and blue: 128 gives 0x808080, and the
        // target keeps about half its colour.
        device->SetRenderState(D3DRS_TEXTUREFACTOR, (m_intensity & 0xFF) * 65793u);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        const CMatrix4x4 identity;
        device->SetTransform(D3DTS_WORLD, &identity);
        draw(volumeVertices, running.vertexCount, volumeIndices, running.indexCount);
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
    // One volume of 36 indices and one box give 12 + 2 * 12 = 36.
    return static_cast<unsigned>((running.indexCount - volumeIndices) / 3 + 2 * (volumeIndices / 3));
}
