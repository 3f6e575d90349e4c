#pragma once

// What draws a ship's sails and flags and its guns through the engine's user 3D objects.

#include "Canon.h"
#include "UserRenderFunction.h"
#include "d3d8.h"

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

    IDirect3DTexture8* cannonTexture = nullptr;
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
    unsigned Render(const SRenderModifier& modifier) override;
    unsigned Render(CBaseLight* const* lights, unsigned lightCount, CFloat detail) override;
};
