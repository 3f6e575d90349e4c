/*
 * Holds a triangle mesh in one heap block and derives face planes, an edge table and a tree of
 * face boxes from what the client writes. WriteVertices and WriteIndices set a dirty bit as they
 * hand out the pointer; EdgeData, FaceEdges and FacePlanes test the bits and rebuild what is out
 * of date. Writes through a pointer kept from before a rebuild set no bit, so the client must ask
 * for the pointer again. After a vertex write the tree stays as it was until FacePlanes or
 * ComputeFacePlanes runs.
 */
#include "ResrcUserMesh.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "ScratchVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{
const char* const kUserMeshSource = "Resource\\ResrcUserMesh";

// The bytes of the block before the name: vertices and planes of 16 bytes, indices of 2, edge entries of 6
// per index and three edge numbers per face.
std::uint64_t UserMeshDataBytes(std::uint32_t vertexCount, std::uint32_t indexCount)
{
    // With 4 vertices and 6 indices this is 16 * (4 + 2) + 10 * 6 = 156. The sum is made in 64
    // bits so that large counts cannot wrap round before MakeBlock compares it with the 32-bit
    // limit.
    return 16 * (std::uint64_t(vertexCount) + indexCount / 3) + 10 * std::uint64_t(indexCount);
}
} // namespace

std::uint8_t* CResrcUserMesh::MakeBlock(const char* name, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    const std::size_t nameLength = name ? std::strlen(name) : 0;
    const std::uint64_t bytes = UserMeshDataBytes(vertexCount, indexCount) + nameLength + 1;
    // 16-bit indices reach 65,536 vertices; a block past 32 bits is more than the mesh was ever sized for.
    if (vertexCount > 65536 || indexCount % 3 != 0 || bytes > 0xFFFFFFFFu)
    {
        auto* e = new CGenericException(NGantrova::INVALIDPARAM, kUserMeshSource, __LINE__);
        e->InfoStream() << "User mesh " << (name ? name : "") << ": " << vertexCount << " vertices, " << indexCount
                        << " indices\n";
        throw e;
    }
    // The block is not zeroed and m_dirty starts at 0, so planes and edges mean nothing until the
    // client has called the write methods and filled the arrays.
    auto* block = new std::uint8_t[static_cast<std::size_t>(bytes)];
    // The name comes last, where its length cannot disturb the alignment of the arrays.
    char* copy = reinterpret_cast<char*>(block + UserMeshDataBytes(vertexCount, indexCount));
    if (nameLength)
        std::memcpy(copy, name, nameLength);
    copy[nameLength] = 0;
    return block;
}

CResrcUserMesh::CResrcUserMesh(const char* name, std::uint32_t vertexCount, std::uint32_t indexCount)
    : CResrcUserMesh(MakeBlock(name, vertexCount, indexCount), vertexCount, indexCount)
{
}

// Cuts the block into parts, each starting where the one before ends, so the members must stay
// declared in this order. With 4 vertices and 6 indices the planes start at byte 64, the indices
// at 96, the edges at 108 and the face edges at 144; those end at 156, where the name begins.
CResrcUserMesh::CResrcUserMesh(std::uint8_t* block, std::uint32_t vertexCount, std::uint32_t indexCount)
    : CBaseResrc(reinterpret_cast<const char*>(block + UserMeshDataBytes(vertexCount, indexCount)), 0),
      m_indexNumber(indexCount), m_vertexNumber(vertexCount), m_vertices(reinterpret_cast<CVector*>(block)),
      m_facePlanes(m_vertices + vertexCount),
      m_indices(reinterpret_cast<std::uint16_t*>(m_facePlanes + indexCount / 3)), m_edges(m_indices + indexCount),
      m_faceEdges(m_edges + 3 * std::size_t(indexCount))
{
}

CResrcUserMesh::~CResrcUserMesh()
{
    // The tree goes first: it unlinks the face boxes it holds.
    delete m_tree;
    delete[] m_faceBoxes;
    // m_vertices is the start of the block, so this frees the planes, indices, edges and name with
    // it.
    delete[] reinterpret_cast<std::uint8_t*>(m_vertices);
}

CBaseResrc* CResrcUserMesh::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    const auto& params = *static_cast<const SUserMeshParams*>(parameters);
    return new CResrcUserMesh(name, params.vertexCount, params.indexCount);
}

// The planes depend on the indices too: edges rebuilt after an index write leave the planes marked as out of
// date, or a later FacePlanes would hand out the planes of the old faces.
void CResrcUserMesh::RefreshEdges()
{
    if (m_dirty & DIRTY_INDICES)
    {
        // If this throws, the index bit is still set and the next reader tries again.
        ComputeEdges();
        m_dirty = (m_dirty & ~DIRTY_INDICES) | DIRTY_VERTICES;
    }
}

const std::uint16_t* CResrcUserMesh::EdgeData()
{
    RefreshEdges();
    return m_edges;
}

const std::uint16_t* CResrcUserMesh::FaceEdges()
{
    RefreshEdges();
    return m_faceEdges;
}

std::uint32_t CResrcUserMesh::EdgeNumber() const
{
    return m_edgeNumber;
}

const CVector* CResrcUserMesh::FacePlanes()
{
    // Either bit leads to the full rebuild, because moved vertices change the boxes in the tree as
    // well as the planes.
    if (m_dirty & (DIRTY_INDICES | DIRTY_VERTICES))
        ComputeFacePlanes();
    return m_facePlanes;
}

const std::uint16_t* CResrcUserMesh::Indices() const
{
    return m_indices;
}

std::uint32_t CResrcUserMesh::IndexNumber() const
{
    return m_indexNumber;
}

std::uint16_t* CResrcUserMesh::WriteIndices()
{
    m_dirty |= DIRTY_INDICES;
    return m_indices;
}

CVector* CResrcUserMesh::WriteVertices()
{
    m_dirty |= DIRTY_VERTICES;
    return m_vertices;
}

const CVector* CResrcUserMesh::Vertices() const
{
    return m_vertices;
}

std::uint32_t CResrcUserMesh::VertexNumber() const
{
    return m_vertexNumber;
}

bool CResrcUserMesh::IntersectRay(const CVector&, const CVector&) const
{
    return false;
}

bool CResrcUserMesh::IntersectRay(const CVector&, const CVector&, float*) const
{
    return false;
}

bool CResrcUserMesh::IntersectSegment(const CVector&, const CVector&, CVector*) const
{
    return false;
}

bool CResrcUserMesh::IntersectSphere(const CVector&, float) const
{
    return false;
}

bool CResrcUserMesh::IntersectBox(const CVector&, const CVector&) const
{
    return false;
}

void CResrcUserMesh::ComputeFacePlanes()
{
    ComputePlanes();
    ComputeEdges();
    // Cleared last, so that an exception from either step leaves the mesh marked as out of date.
    m_dirty &= ~(DIRTY_INDICES | DIRTY_VERTICES);
}

// Collision triangles come from mesh files: an index past the vertices must not read beyond them. Faces and
// edges are numbered in 16 bits, so a mesh with more of either cannot be described either.
void CResrcUserMesh::CheckIndices() const
{
    if (FaceNumber() > 65536)
    {
        auto* e = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kUserMeshSource, __LINE__);
        e->InfoStream() << "User mesh " << ResrcName() << ": " << FaceNumber()
                        << " faces cannot be numbered in 16 bits\n";
        throw e;
    }
    for (std::uint32_t i = 0; i < m_indexNumber; ++i)
        if (m_indices[i] >= m_vertexNumber)
        {
            auto* e = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kUserMeshSource, __LINE__);
            e->InfoStream() << "User mesh " << ResrcName() << ": face " << i / 3 << " has index " << m_indices[i]
                            << " of " << m_vertexNumber << " vertices\n";
            throw e;
        }
}

void CResrcUserMesh::ComputePlanes()
{
    CheckIndices();
    for (unsigned f = 0; f < FaceNumber(); ++f)
    {
        const CVector& a = m_vertices[m_indices[3 * f]];
        const CVector& b = m_vertices[m_indices[3 * f + 1]];
        const CVector& c = m_vertices[m_indices[3 * f + 2]];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // The cross product of (b - a) and (c - a): corners (0,0,0), (1,0,0), (0,1,0) give
        // (0,0,1). Swapping two corners turns the normal round.
        float nx = uy * vz - uz * vy;
        float ny = uz * vx - ux * vz;
        float nz = ux * vy - uy * vx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A face with coincident corners has no direction: its plane is all zero, never not-a-number.
        if (length > 0.0f)
        {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        else
            nx = ny = nz = 0.0f;
        // A point lies on the plane when its product with the normal equals the fourth value. The
        // triangle above lifted to z = 5 gives (0, 0, 1, 5).
        m_facePlanes[f] = CVector(nx, ny, nz, nx * a.x + ny * a.y + nz * a.z);
    }
    ++m_planeBuilds;
}

// The table comes out as a search from its start for either direction of each edge would make it; the map
// only finds the entry sooner.
void CResrcUserMesh::ComputeEdges()
{
    // Checked here too, because RefreshEdges comes to this method without going through
    // ComputePlanes.
    CheckIndices();
    const unsigned faces = FaceNumber();
    std::unordered_map<std::uint32_t, std::uint32_t> known;
    // Each corner starts one edge, so the index count is the most entries that the map and m_edges
    // can need.
    known.reserve(m_indexNumber);
    std::uint32_t edges = 0;
    auto edgeOf = [&](std::uint16_t a, std::uint16_t b, unsigned face) -> std::uint32_t
    {
        // The smaller vertex number goes into the upper half, so (3, 7) and (7, 3) both give
        // 0x00030007 and share an entry.
        const std::uint32_t key = std::uint32_t(std::min(a, b)) << 16 | std::max(a, b);
        // A known key keeps its number; a new one takes the next, and its direction and face are
        // the ones recorded.
        auto [at, added] = known.try_emplace(key, edges);
        if (added)
        {
            m_edges[3 * edges] = a;
            m_edges[3 * edges + 1] = b;
            m_edges[3 * edges + 2] = static_cast<std::uint16_t>(face);
            ++edges;
        }
        return at->second;
    };
    for (unsigned f = 0; f < faces; ++f)
    {
        const std::uint16_t* corner = m_indices + 3 * f;
        // A braced list is evaluated left to right, which fixes the numbering. Faces (0, 1, 2) and
        // (2, 1, 3) get the edges 0, 1, 2 and 1, 3, 4: the second face finds (2, 1) already
        // entered as (1, 2).
        const std::uint32_t found[3] = {edgeOf(corner[0], corner[1], f), edgeOf(corner[1], corner[2], f),
                                        edgeOf(corner[2], corner[0], f)};
        for (int k = 0; k < 3; ++k)
        {
            // The face limit does not cover this: 65,536 faces can have up to 196,608 different
            // edges.
            if (found[k] > 0xFFFF)
            {
                // The old table is partly overwritten by now, so its count must not stay.
                m_edgeNumber = 0;
                auto* e = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kUserMeshSource, __LINE__);
                e->InfoStream() << "User mesh " << ResrcName() << ": edge " << found[k] << " of face " << f
                                << " cannot be numbered in 16 bits\n";
                throw e;
            }
            m_faceEdges[3 * f + k] = static_cast<std::uint16_t>(found[k]);
        }
    }
    m_edgeNumber = edges;

    // The face count never changes after construction, so one array serves every rebuild.
    if (!m_faceBoxes)
        m_faceBoxes = new CBaseAABB[faces];
    scratchvector<CBaseAABB*> boxes(faces);
    for (unsigned f = 0; f < faces; ++f)
    {
        const CVector* corner[3] = {&m_vertices[m_indices[3 * f]], &m_vertices[m_indices[3 * f + 1]],
                                    &m_vertices[m_indices[3 * f + 2]]};
        CVector lo = *corner[0], hi = *corner[0];
        for (const CVector* p : {corner[1], corner[2]})
        {
            lo = CVector(std::min(lo.x, p->x), std::min(lo.y, p->y), std::min(lo.z, p->z), std::min(lo.w, p->w));
            hi = CVector(std::max(hi.x, p->x), std::max(hi.y, p->y), std::max(hi.z, p->z), std::max(hi.w, p->w));
        }
        // Corners that span 2 to 6 on an axis give a half extent of 2 and a centre of 4.
        const CVector half((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2, (hi.w - lo.w) / 2);
        CBaseAABB& box = m_faceBoxes[f];
        box.SpcExt(half);
        box.Center(CVector(lo.x + half.x, lo.y + half.y, lo.z + half.z, lo.w + half.w));
        // Leads from a box back to its triangle: the pointer's distance from m_indices, divided by
        // 3, is the face number.
        box.UserData(m_indices + 3 * f);
        boxes.push_back(&box);
    }
    // Both trees use the same boxes, so the old one must unlink them before the new one is built.
    // The null pointer keeps the destructor from deleting the old tree twice if the build throws.
    delete m_tree;
    m_tree = nullptr;
    auto* tree = new CAABBTree(nullptr);
    try
    {
        tree->BuildTree(boxes);
    }
    catch (...)
    {
        delete tree;
        throw;
    }
    m_tree = tree;
    ++m_edgeBuilds;
}
