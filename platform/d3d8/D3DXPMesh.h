#pragma once

// A D3DX progressive mesh: the levels of a stream of the layer's form (PMeshFormat.md) over one D3DX mesh whose
// buffers hold the finest level's room, so that a change of level only writes indices. Internal to the layer.

#include "D3DXMesh.h"
#include "PMeshFormat.h"

class CD3DXPMesh final : public CD3DXObject<ID3DXPMesh>
{
public:
    // At the finest level.
    static HRESULT Create(IDirect3DDevice8* device, DWORD options, SPMeshData data, CD3DXPMesh** mesh,
                          const char* call);

    HRESULT DrawSubset(DWORD attributeId) override { return m_mesh->DrawSubset(attributeId); }
    DWORD GetNumFaces() override { return m_mesh->GetNumFaces(); }
    DWORD GetNumVertices() override { return m_mesh->GetNumVertices(); }
    DWORD GetFVF() override { return m_mesh->GetFVF(); }
    HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override { return m_mesh->LockVertexBuffer(flags, data); }
    HRESULT UnlockVertexBuffer() override { return m_mesh->UnlockVertexBuffer(); }
    HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override { return m_mesh->LockIndexBuffer(flags, data); }
    HRESULT UnlockIndexBuffer() override { return m_mesh->UnlockIndexBuffer(); }
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override
    {
        return m_mesh->GenerateAdjacency(epsilon, adjacency);
    }

    HRESULT SetNumVertices(DWORD vertices) override;
    HRESULT SetNumFaces(DWORD faces) override;
    DWORD GetMinFaces() override { return m_faceCounts.front(); }
    DWORD GetMaxFaces() override { return m_faceCounts.back(); }
    DWORD GetMinVertices() override { return m_data.BaseVertices(); }
    DWORD GetMaxVertices() override { return m_data.vertexCount; }

private:
    CD3DXPMesh(CD3DXMesh* mesh, SPMeshData data);
    ~CD3DXPMesh() override;
    // Splits or joins until the mesh is at that level (0 the base mesh), then shows it.
    HRESULT GoToLevel(DWORD level, const char* call);

    CD3DXMesh* m_mesh; // holds a reference
    SPMeshData m_data;
    std::vector<DWORD> m_faceCounts;
    // The corners of every face the finest level has, as the current level has them; the attribute of each.
    std::vector<DWORD> m_corners;
    std::vector<DWORD> m_attributes;
    DWORD m_level = 0;
};
