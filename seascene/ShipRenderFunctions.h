#pragma once

// What draws a ship's sails and flags and its guns through the engine's user 3D objects.

#include "Canon.h"
#include "Flag.h"
#include "Sail.h"
#include "UserRenderFunction.h"
#include "d3d8.h"

#include <vector>

class CResrcStaticTexture;
class ITransformationNode;
struct SShipRecord;

class CShipCanonRenderFunktion : public NGantrova::CUserRenderFunction
{
public:
    using CCanon = ::CCanon;

    static constexpr int kCanons = 66;
    static constexpr int kVerticesPerCanon = 12;
    static constexpr UINT kVertexSize = 32;
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    // Below this detail value the guns are drawn.
    static constexpr float kMaxDetail = 0.6f;

    CShipCanonRenderFunktion();
    CShipCanonRenderFunktion(const CShipCanonRenderFunktion&) = delete;
    CShipCanonRenderFunktion& operator=(const CShipCanonRenderFunktion&) = delete;
    ~CShipCanonRenderFunktion() override;

    unsigned Render(const SRenderModifier& modifier) override;
    unsigned Render(CBaseLight* const* lights, unsigned lightCount, CFloat detail) override;

    void BuildCannons();
    void RemoveCannons(unsigned maskA, unsigned maskB);
    // The vertex buffer for every gun on the device the guns are drawn with.
    void CreateVertexBuffer(IDirect3DDevice8* device);
    void BuildGeometry();

    int TriangleCount() const { return m_triangles; }
    IDirect3DVertexBuffer8* Buffer() const { return m_buffer; }
    const float* LidArc(int k) const { return m_lidArc[k]; }

    // Of the ship's "Quer2" mesh, not referenced: the mesh holds it.
    CResrcStaticTexture* cannonTexture = nullptr;
    ITransformationNode* shipNode = nullptr;
    SShipRecord* record = nullptr;
    // Entry i is gun number i; entry 0 stays absent.
    CCanon cannons[kCanons];
    bool geometryBuilt = false;

private:
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DVertexBuffer8* m_buffer = nullptr;
    int m_triangles = 0;
    float m_lidArc[12][2] = {};
};

class CShipSailRenderFunktion : public NGantrova::CUserRenderFunction
{
public:
    static constexpr UINT kSailVertexBytes = 36864;
    static constexpr UINT kSailIndexBytes = 7424;
    static constexpr UINT kFlagVertexBytes = 65536;
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    static constexpr UINT kVertexSize = 32;
    static constexpr int kSails = 13;
    static constexpr int kFlags = 5;

    CShipSailRenderFunktion();
    CShipSailRenderFunktion(const CShipSailRenderFunktion&) = delete;
    CShipSailRenderFunktion& operator=(const CShipSailRenderFunktion&) = delete;
    ~CShipSailRenderFunktion() override;

    unsigned Render(const SRenderModifier& modifier) override;
    unsigned Render(CBaseLight* const* lights, unsigned lightCount, CFloat detail) override;

    // Makes the index, sail and flag buffers in that order; at the first that fails it stops without a record,
    // so nothing is drawn.
    void SetDevice(IDirect3DDevice8* device, SShipRecord* record);
    // Every present sail shaped from its corner nodes into the sail buffers; the nodes are looked up until the
    // first flag build.
    void BuildSails();
    // Every flag at its hoist, blowing toward the wind, into the flag buffer, which is sent only what they fill.
    void BuildFlags();

    int SailVertexCount() const { return m_sailVertexCount; }
    int SailIndexCount() const { return m_sailIndexCount; }
    int FlagTriangleCount() const { return m_flagTriangles; }
    ITransformationNode* SquareCorner(int sail, int corner) const { return m_squareCorners[sail - 1][corner]; }
    ITransformationNode* TriangleCorner(int sail, int corner) const { return m_triangleCorners[sail - 1][corner]; }
    ITransformationNode* FlagCorner(int flag, int corner) const { return m_flagCorners[flag - 1][corner]; }
    ITransformationNode* TransformNode() const { return m_transformNode; }
    bool CornersFound() const { return m_cornersFound; }

    IDirect3DIndexBuffer8* IndexBuffer() const { return m_indices; }
    IDirect3DVertexBuffer8* SailBuffer() const { return m_sailVertices; }
    IDirect3DVertexBuffer8* FlagBuffer() const { return m_flagVertices; }
    SShipRecord* Record() const { return m_record; }

    ITransformationNode* shipNode = nullptr;
    // Not 0: the sails are rebuilt in the next frame.
    int rebuildCounter = 1;
    // Entry i (1 to 13) is the set state of square sail i and triangle sail i.
    float sailStates[16] = {};
    // Entry i (1 to 5) is the hoist state of flag i.
    float flagStates[16] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                            1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float windAngle = 0.0f;
    CSail sail;
    CFlag flag;

private:
    void ReleaseBuffers();
    void FindSailCorners();
    void FindFlagCorners();

    IDirect3DVertexBuffer8* m_sailVertices = nullptr;
    IDirect3DIndexBuffer8* m_indices = nullptr;
    IDirect3DVertexBuffer8* m_flagVertices = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    SShipRecord* m_record = nullptr;
    int m_sailVertexCount = 0;
    int m_flagTriangles = 0;
    // The flags are shaped here first, so that the flag buffer gets only the bytes they fill.
    std::vector<float> m_flagStaged;
    int m_sailIndexCount = 0;
    // Shape1 to Shape4 of the square sails; Shape1, Shape2, Shape3 and Shape3 again of the triangle sails.
    ITransformationNode* m_squareCorners[kSails][4] = {};
    ITransformationNode* m_triangleCorners[kSails][4] = {};
    // Shape1, Shape2 and DownShape of each flag.
    ITransformationNode* m_flagCorners[kFlags][3] = {};
    ITransformationNode* m_transformNode = nullptr;
    bool m_cornersFound = false;
};
