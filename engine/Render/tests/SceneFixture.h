#pragma once

// A world for the 3D renderer's tests and benchmarks: test objects that draw a quad of their colour over their
// box and write down every draw, test lights and a test modifier that writes down what it is given.

#include "BaseLight.h"
#include "BaseModifier.h"
#include "DirectX.h"
#include "RenderModifier.h"
#include "RenderStateSaver.h"
#include "TextureStageStateSaver.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"
#include "d3d8.h"

#include <string>
#include <vector>

// Set while a test object draws, so that an allocation counter can leave the object's own work out.
inline bool& SceneObjectDrawing()
{
    static bool drawing = false;
    return drawing;
}

struct SSceneDraw
{
    const CVisible3DObject* object;
    std::vector<CBaseLight*> lights;
    float lod;
    bool modifierPass;
};

class CSceneQuad : public CVisible3DObject
{
public:
    CSceneQuad(const char* name, CTransformationNode* parent, D3DCOLOR colour, std::vector<SSceneDraw>* log, bool solid,
               int priority = 0, const CVector& extent = CVector(1, 1, 1, 0), const char* collision = nullptr)
        : CVisible3DObject(name, parent, solid ? std::uint32_t(FLAG_SOLID) : 0u, CVector(0, 0, 0, 1), extent,
                           collision),
          m_colour(colour), m_log(log)
    {
        m_priority = priority;
    }

    void SetFlags(std::uint32_t flags) { m_flags = flags; }

    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lod) const override
    {
        SceneObjectDrawing() = true;
        if (m_log)
            m_log->push_back({this, std::vector<CBaseLight*>(lights.begin(), lights.end()), float(lod), false});
        {
            CRenderStateSaver lighting(D3DRS_LIGHTING);
            CRenderStateSaver culling(D3DRS_CULLMODE);
            CRenderStateSaver blending(D3DRS_ALPHABLENDENABLE);
            CRenderStateSaver source(D3DRS_SRCBLEND);
            CRenderStateSaver destination(D3DRS_DESTBLEND);
            CRenderStateSaver depthWrite(D3DRS_ZWRITEENABLE);
            CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
            CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
            CTextureStageStateSaver alphaOp(0, D3DTSS_ALPHAOP);
            CTextureStageStateSaver alphaArg(0, D3DTSS_ALPHAARG1);
            lighting.Set(FALSE);
            culling.Set(D3DCULL_NONE);
            colourOp.Set(D3DTOP_SELECTARG1);
            colourArg.Set(D3DTA_DIFFUSE);
            alphaOp.Set(D3DTOP_SELECTARG1);
            alphaArg.Set(D3DTA_DIFFUSE);
            const bool transparent = (m_colour >> 24) != 0xFF;
            blending.Set(transparent ? TRUE : FALSE);
            source.Set(D3DBLEND_SRCALPHA);
            destination.Set(D3DBLEND_INVSRCALPHA);
            depthWrite.Set(transparent ? FALSE : TRUE);
            Draw(m_parent ? static_cast<const CMatrix4x4&>(m_parent->FinalTrfm()) : CMatrix4x4());
        }
        SceneObjectDrawing() = false;
        return 2;
    }
    unsigned _Render(const SRenderModifier& modifier) const override
    {
        SceneObjectDrawing() = true;
        if (m_log)
            m_log->push_back({this, {}, modifier.lodFactor, true});
        Draw(modifier.worldMatrix);
        SceneObjectDrawing() = false;
        return 2;
    }

protected:
    // A quad over the box at the depth of its centre, facing the camera.
    void Draw(const D3DMATRIX& world) const
    {
        struct SVertex
        {
            float x, y, z;
            D3DCOLOR colour;
        };
        const CVector& c = m_center;
        const CVector& e = m_extent;
        const SVertex quad[4] = {{c.x - e.x, c.y - e.y, c.z, m_colour},
                                 {c.x - e.x, c.y + e.y, c.z, m_colour},
                                 {c.x + e.x, c.y - e.y, c.z, m_colour},
                                 {c.x + e.x, c.y + e.y, c.z, m_colour}};
        IDirect3DDevice8* device = NDirectX::dxapD3DD8;
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
    }

private:
    D3DCOLOR m_colour;
    std::vector<SSceneDraw>* m_log;
};

class CSceneLight : public CBaseLight
{
public:
    CSceneLight(const char* name, CTransformationNode* parent, const CVector& extent = CVector(1, 1, 1, 0))
        : CBaseLight(name, parent, 0, CVector(0, 0, 0, 1), extent)
    {
    }
    // The renderer hands lights over; the objects that would switch them on here only write them down.
    HRESULT Enable() override { return D3D_OK; }
};

class CSceneModifier : public CBaseModifier
{
public:
    CSceneModifier(const char* name, CTransformationNode* parent, const CVector& extent = CVector(1, 1, 1, 0))
        : CBaseModifier(name, parent, 0, CVector(0, 0, 0, 1), extent)
    {
    }
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override
    {
        SceneObjectDrawing() = true;
        calls.emplace_back(objects, objects + count);
        SceneObjectDrawing() = false;
        return 7;
    }
    std::vector<std::vector<CVisible3DObject*>> calls;
};

// Siblings need names of their own.
inline std::string NumberedName(const char* prefix, int number)
{
    return prefix + std::to_string(number);
}

// A node at that position under the parent.
inline CTransformationNode* SceneNode(const char* name, CTransformationNode* parent, float x, float y, float z)
{
    CMatrix4x4 local;
    local.m[3][0] = x;
    local.m[3][1] = y;
    local.m[3][2] = z;
    return new CTransformationNode(name, parent, local, CMatrix4x4());
}
