/*
 * Draws a mesh whose triangles are stored in the leaves of a binary space partition, sorted back
 * to front for the current eye. A draw brings the eye into the mesh's own space and walks the tree
 * from the far side to the near side. The leaves' indices are copied into a dynamic index buffer
 * shared by all these meshes, while the vertices stay in the level's own buffer. Neighbouring
 * triangles of one effect container form a run, and the runs are drawn in order when the buffer is
 * full or the walk ends. The batcher must be called as Begin, Walk, Finish, and its destructor
 * cleans up if one of them throws.
 */
#include "BspMesh.h"

#include "BaseException.h"
#include "Matrix4x3.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcBspMesh.h"
#include "ResrcBspMeshLOD.h"
#include "ResrcEffect.h"
#include "TransformationNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Signed, because the sign of a record's first word tells a leaf from an inner node.
std::int32_t BspWord(const std::uint8_t* at)
{
    std::int32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

std::uint16_t BspHalf(const std::uint8_t* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

// One frame's draw of a BSP mesh: the walk appends the leaves' triangles to the locked shared buffer and records
// runs of one container; a full buffer is drawn and refilled. Whatever is left locked or begun when a draw
// fails is unlocked and ended on the way out.
class CBspBatcher
{
public:
    CBspBatcher(const C3DObject& mesh, const CResrcBspMeshLOD& level, CResrcDynIndexBuffer& buffer)
        : m_mesh(mesh), m_level(level), m_buffer(buffer), m_pin(&buffer)
    {
        // An entry stands for at least one triangle and the list is emptied at each lock, so it
        // does not outgrow this space.
        m_entries.reserve(CBspMesh::kBufferTriangles);
    }
    ~CBspBatcher()
    {
        if (m_locked)
            m_buffer.Unlock();
        EndTechnique();
    }
    CBspBatcher(const CBspBatcher&) = delete;
    CBspBatcher& operator=(const CBspBatcher&) = delete;

    // Must come before Walk, which writes through the pointer that Lock obtains. Container 0 has
    // to exist.
    void Begin()
    {
        SwitchTo(0);
        Lock();
    }

    // Far side first at every node, so the leaves come back to front as seen from the eye.
    void Walk(const std::uint8_t* tree, const float eye[4])
    {
        // Near children put off until their far siblings are done. This list replaces recursion,
        // so a deep tree does not use up the call stack.
        std::vector<std::uint32_t> nearer;
        std::uint32_t at = 0;
        for (;;)
        {
            for (;;)
            {
                // A node starts with the offsets of its front and back children, counted from the
                // start of the tree, and its plane follows at byte 8. Offset 0 is the root, so it
                // can stand for a missing child. A negative first word marks a leaf and holds
                // minus its face count: -12 means 12 faces.
                const std::int32_t first = BspWord(tree + at);
                if (first < 0)
                {
                    // Widened first, because negating the lowest 32-bit value would overflow.
                    Leaf(tree + at, static_cast<std::uint32_t>(-std::int64_t{first}));
                    break;
                }
                float plane[4];
                std::memcpy(plane, tree + at + 8, sizeof plane);
                // Only the sign is used, so the plane need not have unit length.
                const float d = plane[0] * eye[0] + plane[1] * eye[1] + plane[2] * eye[2] + plane[3] * eye[3];
                const std::uint32_t front = static_cast<std::uint32_t>(first);
                const std::uint32_t back = static_cast<std::uint32_t>(BspWord(tree + at + 4));
                const bool behind = std::signbit(d);
                const std::uint32_t nearChild = behind ? back : front;
                const std::uint32_t farChild = behind ? front : back;
                // The far child is entered at once and the near one waits. With a single child the
                // walk simply goes on into it, and with none the branch ends.
                if (farChild != 0)
                {
                    if (nearChild != 0)
                        nearer.push_back(nearChild);
                    at = farChild;
                    continue;
                }
                if (nearChild == 0)
                    break;
                at = nearChild;
            }
            if (nearer.empty())
                return;
            // Last in, first out: the deepest waiting child belongs to the part of the tree just
            // finished and must be drawn before those of its ancestors.
            at = nearer.back();
            nearer.pop_back();
        }
    }

    // Draws what is in the buffer, then ends the technique; the triangles submitted in the frame.
    unsigned Finish()
    {
        Flush();
        EndTechnique();
        return m_submitted;
    }

private:
    // A run cannot be longer than the buffer, so the buffer's capacity in triangles must fit 16
    // bits.
    struct SEntry
    {
        std::uint16_t container;
        std::uint16_t triangles;
    };

    // After the leaf's first word come groups of a container number, a triangle count and three
    // 16-bit indices per triangle. A group of 10 triangles takes 4 + 60 = 64 bytes. The groups end
    // when their counts add up to the leaf's faces.
    void Leaf(const std::uint8_t* leaf, std::uint32_t faces)
    {
        const std::uint8_t* group = leaf + 4;
        for (std::uint32_t covered = 0; covered < faces;)
        {
            const std::uint16_t container = BspHalf(group);
            const std::uint16_t count = BspHalf(group + 2);
            Append(container, group + 4, count);
            covered += count;
            group += 4 + 6u * count;
        }
    }

    // Splits a group that does not fit: with room for 30 and 40 to place, 30 are drawn with the
    // earlier contents and 10 open the refilled buffer. The order of the triangles is kept.
    void Append(std::uint16_t container, const std::uint8_t* indices, unsigned count)
    {
        while (count > 0)
        {
            const unsigned room = CBspMesh::kBufferTriangles - m_inBuffer;
            const unsigned taken = std::min(room, count);
            std::memcpy(m_write + 3 * m_inBuffer, indices, 6u * taken);
            Record(container, taken);
            m_inBuffer += taken;
            m_submitted += taken;
            indices += 6u * taken;
            count -= taken;
            // A buffer filled exactly is not drawn yet; the next append or Finish does that.
            if (count > 0)
            {
                Flush();
                Lock();
            }
        }
    }

    void Record(std::uint16_t container, unsigned triangles)
    {
        // Happens when the buffer was already full on entry to Append and nothing could be taken.
        if (triangles == 0)
            return;
        // Joins a run only with the one directly before it. Gathering all triangles of a container
        // would break the back-to-front order.
        if (!m_entries.empty() && m_entries.back().container == container)
        {
            m_entries.back().triangles = static_cast<std::uint16_t>(m_entries.back().triangles + triangles);
            return;
        }
        m_entries.push_back({container, static_cast<std::uint16_t>(triangles)});
    }

    void Lock()
    {
        // Discarding lets the driver hand out fresh memory while the device may still be reading
        // the previous contents, so the write pointer must be taken anew each time.
        m_write = reinterpret_cast<std::uint16_t*>(
            m_buffer.Lock(reinterpret_cast<std::uintptr_t>(&m_mesh), 0, 0, D3DLOCK_DISCARD));
        m_locked = true;
        m_inBuffer = 0;
        m_entries.clear();
    }

    // Every entry switches the technique, also one that repeats the container before it.
    void Flush()
    {
        // The device must not draw from a locked buffer. The buffer stays unlocked afterwards, so
        // Lock has to come before more triangles are appended.
        m_buffer.Unlock();
        m_locked = false;
        IDirect3DDevice8* device = RenderDevice();
        UINT start = 0;
        for (const SEntry& entry : m_entries)
        {
            SwitchTo(entry.container);
            for (UINT pass = 0; pass < m_passes; ++pass)
            {
                m_technique->Pass(pass);
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_level.VertexNumber(), start, entry.triangles);
            }
            // Counts indices, three per triangle, and moves on even when a run had no passes, so
            // that later runs still find their own indices.
            start += 3u * entry.triangles;
        }
    }

    // Ends the previous technique before the container's states and technique are set.
    void SwitchTo(unsigned container)
    {
        EndTechnique();
        const CEffectContainer& chosen = *m_mesh._EffectContainer(container);
        chosen._PingResrc();
        m_technique = C3DObject::_SetEffect(chosen);
        // Stays 0 when the container yields no technique; its runs are then passed over without
        // drawing.
        m_passes = 0;
        if (m_technique.Get())
        {
            m_technique->Begin(&m_passes);
            // Set only after Begin has returned, so a Begin that throws is not matched by an End.
            m_begun = true;
            if (m_passes > 0)
                m_technique->Pass(0);
        }
    }

    // May be called repeatedly: the flag lets each Begin be ended once.
    void EndTechnique()
    {
        if (m_begun)
            m_technique->End();
        m_begun = false;
    }

    const C3DObject& m_mesh;
    const CResrcBspMeshLOD& m_level;
    CResrcDynIndexBuffer& m_buffer;
    // Drawing takes textures in, whose budget must not take the buffer away meanwhile.
    CResrcPin m_pin;
    std::vector<SEntry> m_entries;
    CDXAutoPtrD3DXTechnique m_technique;
    UINT m_passes = 0;
    bool m_begun = false;
    bool m_locked = false;
    std::uint16_t* m_write = nullptr;
    unsigned m_inBuffer = 0;
    unsigned m_submitted = 0;
};
} // namespace

CBspMesh::CBspMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : C3DObject(parent, resource, name)
{
    TakeIndexBuffer();
}

CBspMesh::CBspMesh(const CBspMesh& source, CTransformationNode* parent, const char* name)
    : C3DObject(source, parent, name)
{
    TakeIndexBuffer();
}

CBspMesh::CBspMesh(CXMLINode& element, CTransformationNode* parent) : C3DObject(element, parent)
{
    TakeIndexBuffer();
}

// Every BSP mesh shares the one buffer of this record.
void CBspMesh::TakeIndexBuffer()
{
    CResrcDynIndexBuffer* shared = CResrcDynIndexBuffer::Shared(
        {3 * kBufferTriangles, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT});
    // The handle takes its hold before the one that came with the lookup is given back below, so
    // the buffer is held throughout.
    m_indexBuffer = CIndexHandle(shared);
    if (shared)
        CResrcManager::EngineManager()->Release(shared);
}

CBspMesh::~CBspMesh()
{
    // The level belongs to the resource, which the base class gives back only after this body.
    if (m_currentLOD)
        m_currentLOD->ReleaseVertexBuffer();
}

bool CBspMesh::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BSPMESH || C3DObject::WhoAreYou(kind);
}

// Null without a resource or when its mesh data is of another kind; no level is then chosen.
CResrcBspMesh* CBspMesh::ResrcBspMesh() const
{
    return m_resource ? dynamic_cast<CResrcBspMesh*>(m_resource->MeshData()) : nullptr;
}

CResrcBspMeshLOD* CBspMesh::ChooseLOD() const
{
    CResrcBspMesh* mesh = ResrcBspMesh();
    if (!mesh || mesh->LODNumber() == 0)
        return nullptr;
    CResrcBspMeshLOD* chosen = mesh->LOD(0);
    // The new hold comes before the old one is given back, so a level chosen again keeps its
    // vertex buffer between frames.
    chosen->CreateVertexBuffer();
    if (m_currentLOD)
        m_currentLOD->ReleaseVertexBuffer();
    m_currentLOD = chosen;
    return chosen;
}

// Render passes that come with a modifier draw nothing of a BSP mesh.
unsigned CBspMesh::_Render(const SRenderModifier&) const
{
    return 0;
}

// Neither the lights nor the detail factor is used.
unsigned CBspMesh::_Render(const scratchvector<CBaseLight*>&, CFloat) const
{
    CResrcBspMeshLOD* level = ChooseLOD();
    IDirect3DDevice8* device = RenderDevice();
    // The containers are tested because the batcher starts with container 0 unasked.
    if (!level || !device || !m_indexBuffer || m_containers.empty())
        return 0;
    static const CMatrix4x3 identity;
    const D3DMATRIX& world = m_parent ? m_parent->FinalTrfm() : identity;
    const CRenderer3D* renderer = CRenderer3D::Current();
    // Without a current renderer or view matrix, view space is taken to be world space.
    const D3DMATRIX& view = renderer && renderer->ViewMatrix() ? *renderer->ViewMatrix() : identity;
    CMatrix4x4 worldView;
    CMatrix4x4::Multiply(world, view, worldView);
    CMatrix4x4 inverse;
    CMatrix4x3::AffineInverse(worldView, inverse);
    // The eye is the origin of view space, so the last row of the inverse is its place in mesh
    // space, where the tree's planes are given. With an identity view and a mesh moved by (10, 0,
    // 0) the eye is at (-10, 0, 0).
    const float eye[4] = {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], inverse.m[3][3]};

    m_indexBuffer->Ping();
    device->SetTransform(D3DTS_WORLD, &world);
    m_indexBuffer->Select(0);
    device->SetStreamSource(0, level->VertexBuffer().Get(), level->VertexSize());
    device->SetVertexShader(level->FVF());
    // Created after the buffers are selected, since its draws rely on the stream, indices and
    // vertex format set above.
    CBspBatcher batcher(*this, *level, *m_indexBuffer.Get());
    batcher.Begin();
    batcher.Walk(static_cast<const std::uint8_t*>(level->BspData()), eye);
    return batcher.Finish();
}
