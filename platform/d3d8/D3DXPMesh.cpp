#include "D3DXPMesh.h"

#include "objidl.h"

#include <algorithm>

CD3DXPMesh::CD3DXPMesh(CD3DXMesh* mesh, SPMeshData data)
    : CD3DXObject("ID3DXPMesh"), m_mesh(mesh), m_data(std::move(data)), m_faceCounts(m_data.FaceCounts())
{
    for (const SPMeshFace& face : m_data.baseFaces)
    {
        m_corners.insert(m_corners.end(), face.indices, face.indices + 3);
        m_attributes.push_back(face.attribute);
    }
    for (const SPMeshSplit& split : m_data.splits)
        for (const SPMeshFace& face : split.faces)
        {
            m_corners.insert(m_corners.end(), face.indices, face.indices + 3);
            m_attributes.push_back(face.attribute);
        }
}

CD3DXPMesh::~CD3DXPMesh()
{
    m_mesh->Release();
}

HRESULT CD3DXPMesh::Create(IDirect3DDevice8* device, DWORD options, SPMeshData data, CD3DXPMesh** mesh,
                           const char* call)
{
    *mesh = nullptr;
    const std::vector<DWORD> faceCounts = data.FaceCounts();
    CD3DXMesh* inner = nullptr;
    HRESULT result = CD3DXMesh::Create(device, faceCounts.back(), data.vertexCount, options, data.fvf, &inner, call);
    if (FAILED(result))
        return result;
    auto* made = new CD3DXPMesh(inner, std::move(data));
    // The finest level: every split applied, its corners as the stream's checks left them.
    CD3DXMesh::SContent finest;
    finest.vertices = made->m_data.vertices;
    made->m_level = static_cast<DWORD>(made->m_data.splits.size());
    for (DWORD k = 0; k < made->m_level; ++k)
        for (const SPMeshCorner& corner : made->m_data.splits[k].corners)
            made->m_corners[corner.face * 3 + corner.corner] = made->m_data.BaseVertices() + k;
    finest.indices = made->m_corners;
    finest.attributes = made->m_attributes;
    result = inner->Replace(finest, call);
    if (FAILED(result))
    {
        made->Release();
        return result;
    }
    *mesh = made;
    return D3D_OK;
}

HRESULT CD3DXPMesh::GoToLevel(DWORD level, const char* call)
{
    if (level == m_level)
        return D3D_OK;
    const DWORD base = m_data.BaseVertices();
    for (; m_level < level; ++m_level)
        for (const SPMeshCorner& corner : m_data.splits[m_level].corners)
            m_corners[corner.face * 3 + corner.corner] = base + m_level;
    for (; m_level > level; --m_level)
        for (const SPMeshCorner& corner : m_data.splits[m_level - 1].corners)
            m_corners[corner.face * 3 + corner.corner] = m_data.splits[m_level - 1].parent;
    const DWORD faces = m_faceCounts[level];
    return m_mesh->ShowLevel(std::vector<DWORD>(m_corners.begin(), m_corners.begin() + faces * 3),
                             std::vector<DWORD>(m_attributes.begin(), m_attributes.begin() + faces), base + level,
                             call);
}

HRESULT CD3DXPMesh::SetNumVertices(DWORD vertices)
{
    const DWORD clamped = std::clamp(vertices, GetMinVertices(), GetMaxVertices());
    return GoToLevel(clamped - GetMinVertices(), "ID3DXPMesh::SetNumVertices");
}

HRESULT CD3DXPMesh::SetNumFaces(DWORD faces)
{
    // The finest level that stays within the count; a level adds faces or none, never fewer.
    DWORD level = 0;
    while (level + 1 < m_faceCounts.size() && m_faceCounts[level + 1] <= faces)
        ++level;
    return GoToLevel(level, "ID3DXPMesh::SetNumFaces");
}

HRESULT D3DXLoadPMeshFromStream(IStream* stream, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** materials,
                                DWORD* materialCount, ID3DXPMesh** mesh)
{
    const char* call = "D3DXLoadPMeshFromStream";
    if (materials)
        *materials = nullptr;
    if (materialCount)
        *materialCount = 0;
    if (!mesh)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *mesh = nullptr;
    if (!stream || !device)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no stream or device");
    // The rest of the stream, read whole: the counts of a mesh are then checked against the bytes there are.
    ULARGE_INTEGER start{}, end{};
    LARGE_INTEGER none{};
    if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &start)) || FAILED(stream->Seek(none, STREAM_SEEK_END, &end)))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the stream cannot be sought");
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<std::int64_t>(start.QuadPart);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    const std::uint64_t left = end.QuadPart > start.QuadPart ? end.QuadPart - start.QuadPart : 0;
    std::vector<BYTE> bytes(static_cast<size_t>(std::min<std::uint64_t>(left, 0xFFFFFFFFu)));
    ULONG read = 0;
    if (!bytes.empty() && FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the stream cannot be read");
    SPMeshData data;
    size_t used = 0;
    std::string reason;
    const bool parsed = NPMeshFormat::Parse(bytes.data(), read, (options & D3DXMESH_32BIT) != 0, data, used, reason);
    if (!parsed)
    {
        stream->Seek(back, STREAM_SEEK_SET, nullptr);
        return ND3D8Log::Fail(D3DXERR_INVALIDDATA, call, reason);
    }
    CD3DXPMesh* made = nullptr;
    const HRESULT result = CD3DXPMesh::Create(device, options, std::move(data), &made, call);
    if (FAILED(result))
    {
        stream->Seek(back, STREAM_SEEK_SET, nullptr);
        return result;
    }
    LARGE_INTEGER after{};
    after.QuadPart = static_cast<std::int64_t>(start.QuadPart + used);
    stream->Seek(after, STREAM_SEEK_SET, nullptr);
    *mesh = made;
    return D3D_OK;
}
