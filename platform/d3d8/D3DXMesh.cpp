/*
 * Implements a mesh over one vertex buffer, one index buffer and a CPU-side list with an attribute
 * per face, plus the functions that create, weld and simplify such meshes. The geometry edits
 * share one path: Read copies the buffers into an SContent with 32-bit indices, NMeshTools works
 * out the change, CompactVertices lists the vertices to keep, and Replace writes the result back.
 * Create must have succeeded before any other method runs, since they use both buffers unchecked.
 * m_faces and m_vertexCount say what is in use, while m_faceRoom and m_vertexRoom say what the
 * buffers were made for; the two pairs differ only after ShowLevel.
 */
#include "D3DXMesh.h"

#include "Device8.h"

#include <cstring>

namespace
{
// Create refuses any bit outside this set, so MakeBuffers has to translate only these into pools,
// usages and an index width.
constexpr DWORD kOptionsOffered = D3DXMESH_32BIT | D3DXMESH_VB_SYSTEMMEM | D3DXMESH_VB_MANAGED | D3DXMESH_VB_WRITEONLY |
                                  D3DXMESH_VB_DYNAMIC | D3DXMESH_IB_SYSTEMMEM | D3DXMESH_IB_MANAGED |
                                  D3DXMESH_IB_WRITEONLY | D3DXMESH_IB_DYNAMIC;

// System memory wins when both pool bits are set; with neither, the buffer goes to the default
// pool.
D3DPOOL PoolOf(DWORD options, DWORD systemMemory, DWORD managed)
{
    return (options & systemMemory) ? D3DPOOL_SYSTEMMEM : (options & managed) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic)
{
    return ((options & writeOnly) ? D3DUSAGE_WRITEONLY : 0) | ((options & dynamic) ? D3DUSAGE_DYNAMIC : 0);
}

// Gives null both for a null pointer and for an ID3DXMesh of another class, so callers need a
// single test before using the members that only CD3DXMesh has.
CD3DXMesh* MeshOf(ID3DXMesh* mesh)
{
    return dynamic_cast<CD3DXMesh*>(mesh);
}
} // namespace

// Relies on the position being the first three floats of a vertex, which Create checks. With a
// stride of 24, vertex 2 is read from byte 48. memcpy is used because the byte vector holds no
// real SPoint objects.
std::vector<NMeshTools::SPoint> CD3DXMesh::SContent::Positions(UINT stride) const
{
    std::vector<NMeshTools::SPoint> positions(vertices.size() / stride);
    for (size_t v = 0; v < positions.size(); ++v)
        std::memcpy(&positions[v], vertices.data() + v * stride, sizeof(NMeshTools::SPoint));
    return positions;
}

CD3DXMesh::CD3DXMesh(IDirect3DDevice8* device, DWORD options, DWORD fvf, UINT stride, std::vector<bool> colourWords)
    : CD3DXObject("ID3DXMesh"), m_device(device), m_options(options), m_fvf(fvf), m_stride(stride),
      m_colourWords(std::move(colourWords))
{
    m_device->AddRef();
}

CD3DXMesh::~CD3DXMesh()
{
    if (m_vertices)
        m_vertices->Release();
    if (m_indices)
        m_indices->Release();
    m_device->Release();
}

HRESULT CD3DXMesh::MakeBuffers(DWORD faces, DWORD vertices, IDirect3DVertexBuffer8** vertexBuffer,
                               IDirect3DIndexBuffer8** indexBuffer, const char* call) const
{
    const bool wide = (m_options & D3DXMESH_32BIT) != 0;
    // 16-bit indices run from 0 to 65535, so 65536 vertices still fit and 65537 do not.
    if (!wide && vertices > 0x10000)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "more vertices than 16-bit indices reach");
    HRESULT made = m_device->CreateVertexBuffer(
        vertices * m_stride, UsageOf(m_options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC), m_fvf,
        PoolOf(m_options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), vertexBuffer);
    if (FAILED(made))
        return made;
    made = m_device->CreateIndexBuffer(faces * 3 * (wide ? 4 : 2),
                                       UsageOf(m_options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC),
                                       wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                       PoolOf(m_options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), indexBuffer);
    // The pointer is cleared as well as released because Create passes the mesh's own members
    // here; the destructor would otherwise release the vertex buffer a second time.
    if (FAILED(made))
    {
        (*vertexBuffer)->Release();
        *vertexBuffer = nullptr;
    }
    return made;
}

HRESULT CD3DXMesh::Create(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf,
                          CD3DXMesh** mesh, const char* call)
{
    *mesh = nullptr;
    if (!device || faces == 0 || vertices == 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no device, faces or vertices");
    if (options & ~kOptionsOffered)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "mesh options other than pools, usages and 32-bit indices");
    UINT stride = 0;
    std::vector<bool> colours;
    // The geometry reads the position from the first three floats of every vertex.
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (!CDirect3DDevice8::DescribeFvf(fvf, stride, colours) || position == D3DFVF_XYZRHW || position == 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the vertex format has no untransformed position");
    auto* made = new CD3DXMesh(device, options, fvf, stride, std::move(colours));
    const HRESULT buffers = made->MakeBuffers(faces, vertices, &made->m_vertices, &made->m_indices, call);
    if (FAILED(buffers))
    {
        // Release, not delete, as the destructor is private. It copes with buffers that were never
        // made and gives back the device reference taken by the constructor.
        made->Release();
        return buffers;
    }
    // The counts are set only once the buffers exist, and room and use start out equal.
    made->m_faces = made->m_faceRoom = faces;
    made->m_vertexCount = made->m_vertexRoom = vertices;
    // Every face starts in attribute 0, so DrawSubset(0) draws a new mesh whole.
    made->m_attributes.assign(faces, 0);
    *mesh = made;
    return D3D_OK;
}

// Leaves stream 0, the indices and the vertex shader set on the device. An attribute that no face
// has draws nothing and still succeeds. The first failing call stops the rest and its code is
// returned.
HRESULT CD3DXMesh::DrawSubset(DWORD attributeId)
{
    HRESULT result = m_device->SetStreamSource(0, m_vertices, m_stride);
    if (SUCCEEDED(result))
        result = m_device->SetIndices(m_indices, 0);
    // In Direct3D 8 an FVF code passed as the shader handle selects fixed-function vertex
    // processing for that layout.
    if (SUCCEEDED(result))
        result = m_device->SetVertexShader(m_fvf);
    // Each run of faces of the attribute is one draw.
    for (DWORD f = 0; f < m_faces && SUCCEEDED(result);)
    {
        if (m_attributes[f] != attributeId)
        {
            ++f;
            continue;
        }
        // With attributes {0, 1, 1, 0} and attributeId 1, first is 1 and f stops at 3, so the draw
        // starts at index 3 and covers 2 triangles. Faces sorted by attribute therefore cost one
        // draw per subset.
        const DWORD first = f;
        while (f < m_faces && m_attributes[f] == attributeId)
            ++f;
        result = m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_vertexCount, first * 3, f - first);
    }
    return result;
}

HRESULT CD3DXMesh::LockVertexBuffer(DWORD flags, BYTE** data)
{
    return m_vertices->Lock(0, 0, data, flags);
}

HRESULT CD3DXMesh::UnlockVertexBuffer()
{
    return m_vertices->Unlock();
}

HRESULT CD3DXMesh::LockIndexBuffer(DWORD flags, BYTE** data)
{
    return m_indices->Lock(0, 0, data, flags);
}

HRESULT CD3DXMesh::UnlockIndexBuffer()
{
    return m_indices->Unlock();
}

// Copies only the faces and vertices in use, so after ShowLevel it yields the level shown and not
// all that the buffers hold. On success and on failure, no lock taken here is left behind.
bool CD3DXMesh::Read(SContent& content, const char* call)
{
    BYTE* vertices = nullptr;
    BYTE* indices = nullptr;
    if (FAILED(m_vertices->Lock(0, 0, &vertices, D3DLOCK_READONLY)))
    {
        ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the vertex buffer is locked");
        return false;
    }
    if (FAILED(m_indices->Lock(0, 0, &indices, D3DLOCK_READONLY)))
    {
        m_vertices->Unlock();
        ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the index buffer is locked");
        return false;
    }
    content.vertices.assign(vertices, vertices + static_cast<size_t>(m_vertexCount) * m_stride);
    content.indices.resize(static_cast<size_t>(m_faces) * 3);
    // Indices are widened to 32 bits so that the geometry code need not know the buffer's width.
    for (size_t i = 0; i < content.indices.size(); ++i)
    {
        if (m_options & D3DXMESH_32BIT)
            std::memcpy(&content.indices[i], indices + i * 4, 4);
        else
        {
            WORD index;
            std::memcpy(&index, indices + i * 2, 2);
            content.indices[i] = index;
        }
    }
    m_indices->Unlock();
    m_vertices->Unlock();
    content.attributes = m_attributes;
    return true;
}

// Expects three indices and one attribute per face, and whole vertices of m_stride bytes;
// DrawSubset later reads m_attributes for every face. The indices must already refer to the new
// vertex order.
HRESULT CD3DXMesh::Replace(const SContent& content, const char* call)
{
    const DWORD faces = static_cast<DWORD>(content.indices.size() / 3);
    const DWORD vertices = static_cast<DWORD>(content.vertices.size() / m_stride);
    IDirect3DVertexBuffer8* vertexBuffer = m_vertices;
    IDirect3DIndexBuffer8* indexBuffer = m_indices;
    // Compared with the room and not with the counts in use, so that a mesh left at a smaller
    // level by ShowLevel keeps its buffers when the full size is written back. Buffers are never
    // kept larger than the content: 90 faces written to a mesh of 100 get new ones.
    if (faces != m_faceRoom || vertices != m_vertexRoom)
    {
        const HRESULT made = MakeBuffers(faces, vertices, &vertexBuffer, &indexBuffer, call);
        if (FAILED(made))
            return made;
    }
    BYTE* vertexBytes = nullptr;
    BYTE* indexBytes = nullptr;
    // Both locks are taken before a byte is written, so a refused lock cannot leave new vertices
    // beside old indices.
    if (FAILED(vertexBuffer->Lock(0, 0, &vertexBytes, 0)))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the vertex buffer is locked");
    if (FAILED(indexBuffer->Lock(0, 0, &indexBytes, 0)))
    {
        vertexBuffer->Unlock();
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the index buffer is locked");
    }
    std::memcpy(vertexBytes, content.vertices.data(), content.vertices.size());
    PutIndices(indexBytes, content.indices);
    indexBuffer->Unlock();
    vertexBuffer->Unlock();
    // MakeBuffers replaces both buffers or neither, so comparing one is enough. The old pair is
    // released only now, after the new one has been filled.
    if (vertexBuffer != m_vertices)
    {
        m_vertices->Release();
        m_indices->Release();
        m_vertices = vertexBuffer;
        m_indices = indexBuffer;
    }
    m_faces = m_faceRoom = faces;
    m_vertexCount = m_vertexRoom = vertices;
    m_attributes = content.attributes;
    return D3D_OK;
}

void CD3DXMesh::PutIndices(BYTE* bytes, const std::vector<DWORD>& indices) const
{
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (m_options & D3DXMESH_32BIT)
            std::memcpy(bytes + i * 4, &indices[i], 4);
        else
        {
            // The narrowing loses nothing as long as the indices stay below the vertex count,
            // which MakeBuffers holds to 65536 for 16-bit meshes.
            const WORD index = static_cast<WORD>(indices[i]);
            std::memcpy(bytes + i * 2, &index, 2);
        }
    }
}

// The vertex buffer is left alone, so a level has to use vertices from its front, with indices
// below `vertices`. The room is also left alone, which is what lets a later call go back to a
// finer level.
HRESULT CD3DXMesh::ShowLevel(const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes, DWORD vertices,
                             const char* call)
{
    const DWORD faces = static_cast<DWORD>(attributes.size());
    // Checked before the lock, as PutIndices writes every index it is given without looking at the
    // buffer's size.
    if (indices.size() != static_cast<size_t>(faces) * 3 || faces > m_faceRoom || vertices > m_vertexRoom)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "a level larger than the mesh's buffers");
    BYTE* indexBytes = nullptr;
    if (FAILED(m_indices->Lock(0, 0, &indexBytes, 0)))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the index buffer is locked");
    PutIndices(indexBytes, indices);
    m_indices->Unlock();
    m_faces = faces;
    m_vertexCount = vertices;
    m_attributes = attributes;
    return D3D_OK;
}

// The output needs room for three entries per face in use, one for each edge. Works from positions
// alone, so vertices that differ only in normal or colour can still join faces.
HRESULT CD3DXMesh::GenerateAdjacency(float epsilon, DWORD* adjacency)
{
    const char* call = "ID3DXBaseMesh::GenerateAdjacency";
    if (!adjacency || epsilon < 0.0f)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output or a negative epsilon");
    SContent content;
    if (!Read(content, call))
        return D3DERR_INVALIDCALL;
    const std::vector<DWORD> found = NMeshTools::Adjacency(content.Positions(m_stride), content.indices, epsilon);
    std::memcpy(adjacency, found.data(), found.size() * sizeof(DWORD));
    return D3D_OK;
}

HRESULT CD3DXMesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                   ID3DXBuffer** vertexRemap)
{
    const char* call = "ID3DXMesh::OptimizeInplace";
    // An exact comparison: the vertex-cache flag combined with any other is refused too.
    if (flags != D3DXMESHOPT_VERTEXCACHE)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "only the vertex-cache ordering is offered");
    if (faceRemap || vertexRemap)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "face and vertex remaps are not offered");
    SContent before;
    if (!Read(before, call))
        return D3DERR_INVALIDCALL;
    // order[f] is the old number of the face that moves to place f. The attributes go in as well,
    // and each face takes its own along below.
    const std::vector<DWORD> order = NMeshTools::CacheOrder(before.indices, before.attributes, m_vertexCount);
    SContent after;
    // newFace is the inverse of order, needed to translate neighbours. If order is {2, 0, 1}, old
    // face 2 becomes 0, old face 0 becomes 1 and old face 1 becomes 2.
    std::vector<DWORD> newFace(m_faces);
    for (DWORD f = 0; f < m_faces; ++f)
    {
        newFace[order[f]] = f;
        after.indices.insert(after.indices.end(), before.indices.begin() + order[f] * 3,
                             before.indices.begin() + order[f] * 3 + 3);
        after.attributes.push_back(before.attributes[order[f]]);
    }
    // Each entry is the old number of the vertex that takes the next place, so the vertices are
    // appended in just this order. This has to come before Positions and Replace, which read
    // after.vertices.
    for (DWORD old : NMeshTools::CompactVertices(after.indices, m_vertexCount))
        after.vertices.insert(after.vertices.end(), before.vertices.begin() + old * m_stride,
                              before.vertices.begin() + (old + 1) * m_stride);
    // The caller's adjacency is carried over in two steps: the row of old face order[f] moves to
    // f, and each neighbour in it gets its new number. An entry at or above the face count becomes
    // kNoFace. Without input, adjacency is worked out afresh from the reordered content with an
    // epsilon of 0.
    std::vector<DWORD> adjacency;
    if (adjacencyIn)
        for (DWORD f = 0; f < m_faces; ++f)
            for (int e = 0; e < 3; ++e)
            {
                const DWORD across = adjacencyIn[order[f] * 3 + static_cast<DWORD>(e)];
                adjacency.push_back(across < m_faces ? newFace[across] : NMeshTools::kNoFace);
            }
    else
        adjacency = NMeshTools::Adjacency(after.Positions(m_stride), after.indices, 0.0f);
    const HRESULT replaced = Replace(after, call);
    // adjacencyOut is written only when the mesh has changed. The result was built in a separate
    // vector, so the caller may pass the same array as input and output.
    if (SUCCEEDED(replaced) && adjacencyOut)
        std::memcpy(adjacencyOut, adjacency.data(), adjacency.size() * sizeof(DWORD));
    return replaced;
}

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          ID3DXMesh** mesh)
{
    const char* call = "D3DXCreateMeshFVF";
    if (!mesh)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    // Create clears its output first, so *mesh is null after a failure.
    CD3DXMesh* made = nullptr;
    const HRESULT result = CD3DXMesh::Create(device, faces, vertices, options, fvf, &made, call);
    *mesh = made;
    return result;
}

HRESULT D3DXCreateBox(IDirect3DDevice8* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency)
{
    const char* call = "D3DXCreateBox";
    if (adjacency)
        *adjacency = nullptr;
    if (!mesh)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *mesh = nullptr;
    // Written as a negated test so that NaN sizes are refused along with zero and negative ones.
    if (!(width > 0.0f && height > 0.0f && depth > 0.0f))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "sizes must be above 0");
    CD3DXMesh* box = nullptr;
    // Each of the 6 sides has its own 4 vertices, 24 in all, because a corner needs a different
    // normal on each side it belongs to. Two triangles a side make 12 faces.
    HRESULT result = CD3DXMesh::Create(device, 12, 24, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, &box, call);
    if (FAILED(result))
        return result;
    const float half[3] = {width / 2, height / 2, depth / 2};
    CD3DXMesh::SContent content;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            // The face's corners go round the other two axes; seen from outside they must run clockwise,
            // which in Direct3D's left-handed space makes (c1 - c0) x (c2 - c0) point out of the box.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float square[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            float corners[4][6] = {};
            for (int c = 0; c < 4; ++c)
            {
                corners[c][axis] = sign * half[axis];
                corners[c][u] = square[c][0] * half[u];
                corners[c][v] = square[c][1] * half[v];
                corners[c][3 + axis] = sign;
            }
            // (c1 - c0) x (c2 - c0) along the axis: the corners run one way or the other round it.
            const float e1u = corners[1][u] - corners[0][u], e1v = corners[1][v] - corners[0][v];
            const float e2u = corners[2][u] - corners[0][u], e2v = corners[2][v] - corners[0][v];
            // For half sizes of 1, e1 is (0, 2) and e2 is (2, 2), giving 0 * 2 - 2 * 2 = -4. Times
            // the sign, that is positive on the low side, which keeps the order, and negative on
            // the high side, which is reversed to 3, 2, 1, 0.
            const bool outward = (e1u * e2v - e1v * e2u) * sign > 0.0f;
            // A vertex is 24 bytes, three floats of position and three of normal, so this is the
            // number of the side's first vertex.
            const DWORD first = static_cast<DWORD>(content.vertices.size() / 24);
            for (int c = 0; c < 4; ++c)
            {
                const int corner = outward ? c : 3 - c;
                const BYTE* bytes = reinterpret_cast<const BYTE*>(corners[corner]);
                content.vertices.insert(content.vertices.end(), bytes, bytes + 24);
            }
            // Splits the square along the diagonal from corner 0 to corner 2; both triangles keep
            // the winding of the four corners.
            for (DWORD index : {0u, 1u, 2u, 0u, 2u, 3u})
                content.indices.push_back(first + index);
            content.attributes.insert(content.attributes.end(), 2, 0);
        }
    // The counts equal those given to Create, so the content goes into the buffers already made.
    result = box->Replace(content, call);
    if (SUCCEEDED(result) && adjacency)
    {
        // One DWORD for each of the 36 edges. It is filled after Replace because GenerateAdjacency
        // reads the mesh's buffers.
        result = D3DXCreateBuffer(12 * 3 * sizeof(DWORD), adjacency);
        if (SUCCEEDED(result))
            box->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
    }
    if (FAILED(result))
    {
        box->Release();
        return result;
    }
    *mesh = box;
    return D3D_OK;
}

// Merges vertices that WeldTargets finds equal within epsilon, then drops those no longer used.
// Changes the mesh in place, and the faces keep their number and order.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, float epsilon, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                         DWORD* faceRemap, ID3DXBuffer** vertexRemap)
{
    const char* call = "D3DXWeldVertices";
    CD3DXMesh* target = MeshOf(mesh);
    if (!target || epsilon < 0.0f)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "not a mesh of this layer, or a negative epsilon");
    if (faceRemap || vertexRemap)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "face and vertex remaps are not offered");
    CD3DXMesh::SContent before;
    if (!target->Read(before, call))
        return D3DERR_INVALIDCALL;
    const UINT stride = target->Stride();
    // merged gives, for each old vertex, the vertex that stands in for it. If merged[5] is 2,
    // every index 5 becomes 2 below, and vertex 5 is no longer referred to.
    const std::vector<DWORD> merged = NMeshTools::WeldTargets(before.vertices.data(), before.vertices.size() / stride,
                                                              stride, target->ColourWords(), epsilon);
    CD3DXMesh::SContent after;
    after.indices = before.indices;
    for (DWORD& index : after.indices)
        index = merged[index];
    after.attributes = before.attributes;
    for (DWORD old : NMeshTools::CompactVertices(after.indices, merged.size()))
        after.vertices.insert(after.vertices.end(), before.vertices.begin() + old * stride,
                              before.vertices.begin() + (old + 1) * stride);
    // Face numbers do not change here, so adjacency from the caller is passed through as it is. It
    // must hold three entries per face. Without it, the welded positions are compared using the
    // same epsilon.
    const std::vector<DWORD> adjacency = adjacencyIn
                                             ? std::vector<DWORD>(adjacencyIn, adjacencyIn + before.indices.size())
                                             : NMeshTools::Adjacency(after.Positions(stride), after.indices, epsilon);
    const HRESULT replaced = target->Replace(after, call);
    if (SUCCEEDED(replaced) && adjacencyOut)
        std::memcpy(adjacencyOut, adjacency.data(), adjacency.size() * sizeof(DWORD));
    return replaced;
}

// Leaves the source mesh as it was and returns the result as a new mesh with the same options and
// FVF. Despite its name, minValue is the largest number of faces the result may have.
HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const DWORD* adjacency, const D3DXATTRIBUTEWEIGHTS* attributeWeights,
                         const float* vertexWeights, DWORD minValue, DWORD options, ID3DXMesh** simplified)
{
    const char* call = "D3DXSimplifyMesh";
    if (simplified)
        *simplified = nullptr;
    CD3DXMesh* source = MeshOf(mesh);
    if (!source || !adjacency || !simplified || minValue == 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no mesh of this layer, adjacency, output or face count");
    if (options != D3DXMESHSIMP_FACE || attributeWeights || vertexWeights)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "simplification by face count without weights is offered");
    CD3DXMesh::SContent before;
    if (!source->Read(before, call))
        return D3DERR_INVALIDCALL;
    const UINT stride = source->Stride();
    // Simplify works on this copy, and the faces it keeps are read from the copy afterwards, while
    // their attributes still come from `before`.
    std::vector<DWORD> indices = before.indices;
    const std::vector<DWORD> kept = NMeshTools::Simplify(before.Positions(stride), indices, adjacency, minValue);
    // With a minValue of 100, a result of 120 faces is refused rather than returned as a near
    // miss. An empty result is refused as well, since Create takes no mesh without faces.
    if (kept.empty() || kept.size() > minValue)
        return ND3D8Log::Fail(D3DXERR_INVALIDMESH, call, "the mesh cannot be brought to that many faces");
    CD3DXMesh::SContent after;
    for (DWORD f : kept)
    {
        after.indices.insert(after.indices.end(), indices.begin() + f * 3, indices.begin() + f * 3 + 3);
        after.attributes.push_back(before.attributes[f]);
    }
    // Only vertices that the kept faces use go into the new mesh, so its vertex count is known
    // only after this loop and Create has to follow it.
    for (DWORD old : NMeshTools::CompactVertices(after.indices, before.vertices.size() / stride))
        after.vertices.insert(after.vertices.end(), before.vertices.begin() + old * stride,
                              before.vertices.begin() + (old + 1) * stride);
    CD3DXMesh* made = nullptr;
    HRESULT result = CD3DXMesh::Create(source->Device(), static_cast<DWORD>(kept.size()),
                                       static_cast<DWORD>(after.vertices.size() / stride), source->Options(),
                                       source->GetFVF(), &made, call);
    if (SUCCEEDED(result))
        result = made->Replace(after, call);
    // made is null when Create itself failed, and holds a mesh to release when only Replace did.
    if (FAILED(result))
    {
        if (made)
            made->Release();
        return result;
    }
    *simplified = made;
    return D3D_OK;
}
