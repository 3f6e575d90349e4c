#pragma once

#include "d3d8.h"

#include <array>
#include <cstdint>
#include <vector>

class CBaseResrc;
class C3DObject;

// The surf along the coast of the battle scene: textured triangles on the shore line whose tiles advance
// with the clock. It draws with the device it is handed.
class CCoast
{
public:
    using SPoint = std::array<float, 3>;

    // One tile number per pair of triangles: the store holds at most this many pairs.
    static constexpr int kTilePairs = 1024;
    static constexpr int kMaxTriangles = 2 * kTilePairs;
    static constexpr UINT kVertexSize = 24;
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr int kRefillTime = 100;

    CCoast() = default;
    CCoast(const CCoast&) = delete;
    CCoast& operator=(const CCoast&) = delete;
    virtual ~CCoast();

    virtual void SetClock(int clock);
    // Kept for its place among the operations; it does nothing.
    virtual void Unused(int, int);
    virtual int PartCount();
    virtual void Build(const char* textureName);
    virtual void LoadTriangles(const char* dataName, const char* textureName);
    virtual void Render();
    virtual void SetDevice(IDirect3DDevice8* device);
    virtual void Release();

    static float TileU(int tile) { return static_cast<float>(tile & 7) * 0.125f; }
    static float TileV(int tile) { return static_cast<float>((tile >> 3) & 7) * 0.125f; }
    // The pair of triangles over the same quad, corners ordered from its lowest x and z, the quad mirrored in z
    // when its corner at the lowest x and highest z lies lower than the one at the lowest x and z.
    static void NormalizeQuad(SPoint quad[6]);

    // The triangles' corners, three a triangle, as they are filled into the buffer.
    const std::vector<SPoint>& Stored() const { return m_store; }
    const int* TileTable() const { return m_tiles; }
    int TriangleCount() const { return m_triangleCount; }
    IDirect3DVertexBuffer8* VertexBuffer() const { return m_vertexBuffer; }

private:
    void AppendShape(C3DObject* shape);
    void SetupTiles();
    void MakeBuffer();
    void FillBuffer(int tileOffset, bool advance);
    void FillAndDraw();
    void KeepTexture(const char* textureName);

    IDirect3DVertexBuffer8* m_vertexBuffer = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    CBaseResrc* m_texture = nullptr;
    int m_lastFill = 0;
    int m_clock = 0;
    int m_triangleCount = 0;
    std::vector<SPoint> m_store;
    int m_tiles[kTilePairs] = {};
    // The buffer holds the store's triangles; a new one holds nothing until its first fill.
    bool m_filled = false;
    // A fill happened since the triangles were taken, so a buffer made again can show it.
    bool m_hasFilled = false;
    // The buffer was given up for a lost device and is made again once it is usable.
    bool m_remakeAfterLoss = false;
};
