#pragma once

// A D3DX mesh: a vertex buffer of one FVF code, an index buffer and one attribute per face, on one device.
// Internal to the layer.

#include "D3DXObject.h"
#include "MeshTools.h"

#include <vector>

class CD3DXMesh final : public CD3DXObject<ID3DXMesh>
{
public:
    static HRESULT Create(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf,
                          CD3DXMesh** mesh, const char* call);

    HRESULT DrawSubset(DWORD attributeId) override;
    DWORD GetNumFaces() override { return m_faces; }
    DWORD GetNumVertices() override { return m_vertexCount; }
    DWORD GetFVF() override { return m_fvf; }
    HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override;

    // The content as the geometry works on it; false, logged under `call`, when a buffer is locked.
    struct SContent
    {
        std::vector<BYTE> vertices;
        std::vector<DWORD> indices;
        std::vector<DWORD> attributes;
        std::vector<NMeshTools::SPoint> Positions(UINT stride) const;
    };
    bool Read(SContent& content, const char* call);
    // Takes the content, with new buffers when the counts change; the mesh stays as it was on failure.
    HRESULT Replace(const SContent& content, const char* call);
    // Shows only the first vertices of its buffers and these faces, written at the start of its index buffer; for a
    // progressive mesh, whose buffers have the room of its finest level. The counts stay within that room.
    HRESULT ShowLevel(const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes, DWORD vertices,
                      const char* call);

    IDirect3DDevice8* Device() const { return m_device; }
    DWORD Options() const { return m_options; }
    UINT Stride() const { return m_stride; }
    const std::vector<bool>& ColourWords() const { return m_colourWords; }

private:
    CD3DXMesh(IDirect3DDevice8* device, DWORD options, DWORD fvf, UINT stride, std::vector<bool> colourWords);
    ~CD3DXMesh() override;
    HRESULT MakeBuffers(DWORD faces, DWORD vertices, IDirect3DVertexBuffer8** vertexBuffer,
                        IDirect3DIndexBuffer8** indexBuffer, const char* call) const;
    // The indices in the index buffer's width, from `bytes` on.
    void PutIndices(BYTE* bytes, const std::vector<DWORD>& indices) const;

    IDirect3DDevice8* m_device; // holds a reference
    DWORD m_options;
    DWORD m_fvf;
    UINT m_stride;
    std::vector<bool> m_colourWords;
    DWORD m_faces = 0;
    DWORD m_vertexCount = 0;
    // What the buffers hold room for.
    DWORD m_faceRoom = 0;
    DWORD m_vertexRoom = 0;
    IDirect3DVertexBuffer8* m_vertices = nullptr;
    IDirect3DIndexBuffer8* m_indices = nullptr;
    std::vector<DWORD> m_attributes;
};
